#pragma once

#include "ui/stage/picture/PictureGrid.h"
#include "ui/stage/picture/SourceLayers.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace sennwick::ui
{
class BandPool;

/** Rasterises a premultiplied sprite, drawn through transform (sprite pixels to picture
    pixels), into a layer image at picture resolution, in bands on the pool (on the calling
    thread alone when pool is null). channels is 1 (the brightest of red, green, blue) or 3. */
void rasterLayer (LayerImage& layer, const juce::Image& sprite, const juce::AffineTransform& transform,
                  const std::array<float, 3>& colour, int channels, const PictureGrid& grid, BandPool* pool);

/** Rasterises a sprite into a light map of the coarse grid, scaled by colour. */
void rasterLight (LightMap& map, const juce::Image& sprite, const juce::AffineTransform& transform,
                  const std::array<float, 3>& colour, const PictureGrid& grid);

/** Adds the light of from into into, growing into's rectangle to the union of both. */
void mergeLight (LightMap& into, const LightMap& from);

/** The straight (unpremultiplied) byte of a premultiplied channel c at alpha a > 0. */
inline int straightByte (int c, int a) noexcept
{
    const int s = (c * 255 + a / 2) / a;
    return s > 255 ? 255 : s;
}
} // namespace sennwick::ui
