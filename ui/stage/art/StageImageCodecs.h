#pragma once

#include "ui/stage/art/StageAssetFiles.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

namespace sennwick::ui
{
/** A new, uncleared premultiplied ARGB software image, or a null image when its memory cannot
    be had: the framework's own images hand out null pixels then, and a decoder writing to them
    would crash. */
juce::Image newStageImage (int width, int height);

/** Decodes a JPEG held in memory into an opaque premultiplied ARGB software image. Any error
    or warning of the decoder (a cut or damaged stream) gives a null image; the decoder's
    errors never leave this function. sideLimit bounds each side, checked from the header
    before any pixel memory is taken; outOfMemory, when given, is set when the image's memory
    could not be had. */
juce::Image decodeStageJpeg (const std::uint8_t* data, std::size_t size, int sideLimit, bool* outOfMemory = nullptr);

/** Decodes a PNG held in memory into a premultiplied ARGB software image; a null image for a
    damaged or cut file, or one larger than sideLimit on a side (checked from the header before
    any pixel memory is taken). outOfMemory as for decodeStageJpeg. */
juce::Image decodeStagePng (const std::uint8_t* data, std::size_t size, int sideLimit, bool* outOfMemory = nullptr);

/** Decodes a PNG or JPEG plate or sprite into a new premultiplied ARGB software image; null
    for a missing or undecodable file, one beyond the limits of its kind, or one whose pixels
    would take more than *bytesLeft (when given), which otherwise shrinks by what the image
    takes. The file is opened once, after it is known to be a regular file, and the size its
    header declares is checked before any pixel memory is taken. When failure is given it
    receives why a null image came back. */
juce::Image decodeStageImage (const juce::File& file, const StageImageLimits& limits = stagePlateLimits,
                              std::int64_t* bytesLeft = nullptr, juce::String* failure = nullptr);
} // namespace sennwick::ui
