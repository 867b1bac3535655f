#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sennwick::ui::art
{
/** Number of entries in the embedded art table. */
int embeddedResourceCount() noexcept;

/** File name of table entry i ("deck@2x.png"), or null outside the table. */
const char* embeddedFileName (int index) noexcept;

/** Symbol name of table entry i ("deck2x_png"), or null outside the table. */
const char* embeddedResourceName (int index) noexcept;

/** The bytes of the resource with this symbol name, or null (outSize 0) when the name is
    null or not in the table. Unlike the generated hash switch, a name whose hash merely
    equals a resource's hash is not taken for that resource. */
const char* namedResource (const char* symbolName, int& outSize) noexcept;

/** The bytes of the embedded file with exactly this file name (case-sensitive), or null
    (outSize 0). */
const char* findEmbeddedResource (const char* fileName, int& outSize) noexcept;

/** Decodes an embedded PNG, JPEG or GIF into a new software ARGB image, or a null image. */
juce::Image decodeEmbeddedImage (const juce::String& fileName);
} // namespace sennwick::ui::art
