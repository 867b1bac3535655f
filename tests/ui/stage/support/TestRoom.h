#pragma once

#include "ui/stage/art/StageAssets.h"
#include "ui/stage/picture/RenderSource.h"
#include "ui/stage/picture/StageRenderer.h"

#include <memory>
#include <vector>

namespace sennwick::ui::testing
{
/** A small room made in memory: a three-quarter perspective camera and a camera from above,
    soft-edged body, glow, reflection, listener and pool sprites. Only the plate is a file (the
    assets find plates by path), written once per process and width to a temporary folder.
    plateWidths lists the plates of each view (each 422 / 720 as high as wide). */
std::shared_ptr<const StageAssets> makeTestRoom (bool withPoolWide = true, std::vector<int> plateWidths = { 720 });

/** count sources spread over the floor in front of the listener, with varied colours and widths. */
std::vector<RenderSource> spreadSources (int count, std::uint32_t seed = 1);

/** A renderer with the room, size and inputs set, not yet rendered. */
std::shared_ptr<StageRenderer> makeTestRenderer (std::shared_ptr<const StageAssets> assets, int viewKind, int width,
                                                 int height, float scale, const std::vector<RenderSource>& sources,
                                                 int workers = 3, int arrayKind = 0);

/** The listener's position in the test room. */
inline constexpr double kListener[3] { 0.0, -1.0, 1.4 };

/** True when the two pictures hold the same bytes. */
bool samePixels (const juce::Image& a, const juce::Image& b);
} // namespace sennwick::ui::testing
