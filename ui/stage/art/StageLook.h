#pragma once

#include "ui/stage/art/StageViewKind.h"

#include <array>
#include <cstdint>

namespace sennwick::ui
{
class StageAssets;

/** The light factors of one view kind, named after the style.json keys that feed them. A
    factor of 0 or less switches that light off. */
struct StageStyle
{
    float pool = 1.0f;
    float emit = 1.0f;
    float reflect = 1.0f;
    /** Linear brightness at which a tinted light starts to turn white. */
    float whiteFrom = 0.0f;
    /** Linear brightness at which it is fully white. Whitening is on only when
        0 < whiteFrom < whiteFull. */
    float whiteFull = 0.0f;

    bool whitens() const noexcept { return whiteFrom > 0.0f && whiteFrom < whiteFull; }
};

/** How the stage picture and its overlays look. A plain value, copied whole into each
    renderer. */
struct StageLook
{
    std::uint32_t keyColour = 0xffe6e1ffu;
    bool raysInSourceColour = true;
    float rayCoreWidth = 1.1f;
    float rayHaloWidth = 5.0f;
    float rayOpacity = 0.85f;
    /** Indexed by StageViewKind. */
    std::array<StageStyle, 2> views {};
    float poolRadiusBase = 1.1f;
    float poolRadiusPerWidth = 1.0f;
    bool hideCeilingReflections = false;
    bool flattenReflections = false;
    bool showReadouts = true;

    /** Radius in metres of a source's pool of light and floor footprint; widthFactor is
        width / 100 for a stereo input and 0 for a mono one. */
    float poolRadius (float widthFactor) const noexcept;
};

/** The common gain on every per-view light factor of a room's look. */
inline constexpr float roomLookGain = 1.72f;

/** The look installed when a room's art has loaded (assets may be null: no art): the fixed room
    values, the room's style.json factors where it sets them, all five factors x roomLookGain. */
StageLook roomLook (const StageAssets* assets);
} // namespace sennwick::ui
