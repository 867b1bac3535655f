#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace sennwick::ui
{
/** A body sprite (a source's or the listener's) as placed in the picture: its coverage and
    its premultiplied linear colour over rect. */
struct SpriteInstance
{
    juce::Rectangle<int> rect;              ///< picture pixels
    std::vector<std::uint8_t> alpha;        ///< coverage per pixel over rect, row by row
    std::vector<std::uint16_t> colour;      ///< red, green, blue per pixel: linear, premultiplied, 0..65535
    juce::Rectangle<int> solidBounds;       ///< pixels of coverage 16 or more; empty when none

    /** The coverage at picture pixel (x, y); 0 outside rect. */
    int alphaAt (int x, int y) const noexcept;
};

/** Fills instance (whose rect is set) with the sprite drawn through transform. */
void rasteriseSprite (const juce::Image& sprite, const juce::AffineTransform& transform, SpriteInstance& instance);
} // namespace sennwick::ui
