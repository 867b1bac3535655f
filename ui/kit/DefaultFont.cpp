/*
 * Builds a font from JUCE's default sans-serif name and a style.
 */
#include "ui/kit/DefaultFont.h"

namespace tavik4::ui
{
juce::Font defaultFont (float height, bool bold)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), bold ? "Bold" : "Regular", height);
}
} // namespace tavik4::ui
