#pragma once

#include "ui/stage/art/StageAssets.h"

#include <vector>

namespace sennwick::test
{
/** The points every room's art is checked against: the room model's floor corners (at the
    floor) and both ends of the two source lines (on the surface the sources stand on). */
std::vector<std::array<double, 3>> roomCheckPoints (int room, double surfaceZ);

/** Checks that loaded art is complete for room: both cameras, a plate of each of the widths
    (decoded at its declared size), all sixteen sprites with their metadata and the contact
    data of the source body. */
void expectCompleteRoomArt (const ui::StageAssets& assets, int room, const std::vector<int>& plateWidths);

/** Checks that each view's camera, built for a plate checkWidth wide, puts the check points on
    the markers that the renderer drew through the same camera into
    checkFolder/room<N>_<view>_markers.png, within 2 pixels. */
void expectCamerasMatchMarkers (const ui::StageAssets& assets, int room, const juce::File& checkFolder,
                                int checkWidth = 1920);
} // namespace sennwick::test
