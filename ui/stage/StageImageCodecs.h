#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

namespace sennwick::ui
{
/** Decodes a JPEG held in memory into an opaque premultiplied ARGB software image. Any error
    or warning of the decoder (a cut or damaged stream) gives a null image; the decoder's
    errors never leave this function. sideLimit bounds each side, checked before any pixel
    memory is taken. */
juce::Image decodeStageJpeg (const std::uint8_t* data, std::size_t size, int sideLimit);

/** Decodes a PNG held in memory into a premultiplied ARGB software image; a null image for a
    damaged or cut file, or one larger than sideLimit on a side. */
juce::Image decodeStagePng (const std::uint8_t* data, std::size_t size, int sideLimit);
} // namespace sennwick::ui
