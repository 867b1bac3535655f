#pragma once

#include <juce_graphics/juce_graphics.h>

// Glowing labels: crisp text over a soft halo of its own colour, rendered once at the
// display's physical resolution and kept in the art cache. Message thread only.
namespace sennwick::ui::art
{
/** Most text images kept; a miss beyond this empties the map first. */
inline constexpr int kTextImageLimit = 256;

/** Sizes of one label's picture: margin in g's units, image and blur radius in pixels. */
struct GlowTextLayout
{
    float margin = 0.0f;
    int width = 1, height = 1, blurRadius = 1;
};

GlowTextLayout glowTextLayout (float fontHeight, juce::Rectangle<float> area, float scale);

/** The cache key of a label: everything that changes its picture, including the font's
    style, extra kerning and horizontal scale beside its typeface name. */
juce::String glowTextKey (const juce::String& text, const juce::Font& font, juce::Colour colour, float scale,
                          juce::Rectangle<float> area, juce::Justification justification, float glow);

/** Draws text into area with the justification, over a halo of opacity glow (0 for none,
    above 1 counts as 1). */
void glowText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
               juce::Rectangle<float> area, juce::Justification justification, float glow);
} // namespace sennwick::ui::art
