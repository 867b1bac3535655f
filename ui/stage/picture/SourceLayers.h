#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace sennwick::ui
{
/** A stretch x0 <= x < x1 of one picture row where a layer holds light. */
struct LayerRun
{
    int row = 0, x0 = 0, x1 = 0;
};

/** A glowing sprite rasterised at picture resolution: premultiplied linear values and their
    (occluded) sRGB bytes, with the runs of lit pixels. */
struct LayerImage
{
    juce::Rectangle<int> rect;              ///< picture pixels; empty when nothing falls on the picture
    int channels = 1;                       ///< 1 (brightest channel, tinted later) or 3 (red, green, blue)
    std::vector<std::uint8_t> display;      ///< channels per pixel over rect, after occlusion
    std::vector<float> linear;              ///< channels per pixel over rect, never occluded
    std::vector<LayerRun> runs;             ///< by row, left to right
    juce::Rectangle<int> visibleBounds;     ///< pixels whose display value is 3 or more
    std::array<float, 3> colour {};         ///< linear red, green, blue for the compositor
};

/** The light a source throws on the floor, one value per cell of the coarse light grid. */
struct LightMap
{
    juce::Rectangle<int> rect;              ///< grid cells
    std::vector<float> light;               ///< red, green, blue per cell over rect, linear
    juce::Rectangle<int> litBounds;         ///< picture pixels: the lit cells, one cell wider all round
};

/** The per-source raster records of the stage renderer. */
struct SourceLayers
{
    LightMap floorLight;
    LayerImage emitLayer;
    LayerImage reflectLayer;
};
} // namespace sennwick::ui
