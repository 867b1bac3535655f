#pragma once

#include "ui/stage/picture/PictureGrid.h"
#include "ui/stage/picture/SourceLayers.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace sennwick::ui
{
class BandPool;

/** What the compositor reads of the renderer for one region. */
struct CompositeScene
{
    PictureGrid grid;
    float whiteFrom = 0, whiteFull = 0;             ///< the view's whitening limits
    const std::vector<SourceLayers>& layers;
    const std::vector<float>& glow;                 ///< per source, 0..1
    const std::vector<std::uint8_t>& coverMask;     ///< pixelW x pixelH bytes
    const juce::Image& base;                        ///< RGB or ARGB, opaque
    juce::Image& picture;                           ///< RGB or ARGB, the size of base
};

/** Rebuilds rectangles of the picture from the base picture, every source's floor light
    scaled by its glow and masked where sprites cover the floor, and the glowing layers on
    top, in linear light with 16-bit integers. Owns the light grids it sums into. Runs on the
    thread that renders; its passes go through the band pool. */
class RegionCompositor
{
public:
    RegionCompositor();
    ~RegionCompositor();

    /** Sizes the light grids for the picture's grid, all zeros. */
    void reset (const PictureGrid& grid);

    /** Recomposites region (clipped to the picture) of scene.picture. */
    void updateRegion (const CompositeScene& scene, juce::Rectangle<int> region, BandPool& pool);

    /** Recomposites every rectangle of regions, as updateRegion of each would, with one run of
        each pass over all of them: a frame's rectangles share the pool's start-up and the
        tint tables, and each pixel comes out exactly as it would alone. */
    void updateRegions (const CompositeScene& scene, const juce::RectangleList<int>& regions, BandPool& pool);

private:
    struct FrameJob;
    struct FrameStore;

    std::vector<float> floorGrid;           ///< red, green, blue per cell
    std::vector<std::uint16_t> totalGrid16; ///< the same, quantised
    std::vector<int> tintTables;            ///< 256 x 3 per layer of the region: its 16-bit light per byte
    std::vector<float> channelTables;       ///< 256 x 3 per three-channel layer: its linear light per byte
    std::unique_ptr<FrameStore> store;      ///< a frame's regions, column tables and spans, kept for the next

    RegionCompositor (const RegionCompositor&) = delete;
    RegionCompositor& operator= (const RegionCompositor&) = delete;
};

/** The picture rectangles that a source's floor light, glowing layer and reflection can each
    touch, inside the picture; empty for a part it does not have. */
std::array<juce::Rectangle<int>, 3> sourceParts (const SourceLayers& layers, const PictureGrid& grid);

/** The picture rectangle that a source's floor light and layers can touch: its parts' union. */
juce::Rectangle<int> sourceBounds (const SourceLayers& layers, const PictureGrid& grid);

/** The 16-bit quantisation of a linear value: 0 at or below 0, 65535 at or above 1. */
int quantise16 (float value) noexcept;

/** Turns a colour toward white once its brightest channel passes from (fully white at full). */
inline void whiten (float& red, float& green, float& blue, float from, float full) noexcept
{
    if (! (from < full && from > 0.0f))
        return;
    const float m = std::max ({ red, green, blue });
    if (! (m > from))
        return;
    const float t = std::clamp ((m - from) / (full - from), 0.0f, 1.0f);
    const float s = (3.0f - 2.0f * t) * t * t;
    red += (m - red) * s;
    green += (m - green) * s;
    blue += (m - blue) * s;
}
} // namespace sennwick::ui
