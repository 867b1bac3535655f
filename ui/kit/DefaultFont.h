#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavik4::ui
{
/** The kit font: the process's default sans-serif typeface (which the product's default
    look-and-feel replaces with its own typeface) at the given height in pixels, in the style
    "Bold" or "Regular". */
juce::Font defaultFont (float height, bool bold);
} // namespace tavik4::ui
