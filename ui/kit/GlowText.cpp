/*
 * Draws a text label with a soft halo from a cached picture. glowText asks glowTextLayout for the
 * picture's pixel sizes and glowTextKey for its cache key, renders the picture only on a miss,
 * then draws it scaled back to logical size. The pictures live in the shared Cache instance, so
 * equal labels drawn in different places reuse one.
 */
#include "ui/kit/GlowText.h"

#include "ui/kit/Cache.h"
#include "ui/kit/ImageEffects.h"
#include "ui/kit/PixelMath.h"

namespace sennwick::ui::art
{
namespace
{
// Bound on a label picture's side, so a runaway area cannot ask for an absurd image.
constexpr int kMaxSide = 1 << 15;
} // namespace

GlowTextLayout glowTextLayout (float fontHeight, juce::Rectangle<float> area, float scale)
{
    GlowTextLayout layout;
    // The margin leaves room for the halo around the text. For font height 20, a 100 by 20 area
    // and scale 2, it is 7, the picture is 228 by 68 pixels and the blur radius is 6.
    layout.margin = juce::jmax (0.35f * fontHeight, 4.0f);
    layout.width = roundEvenClamped (juce::jmax (area.getWidth() + 2.0f * layout.margin, 0.0f) * scale, 1, kMaxSide);
    layout.height = roundEvenClamped (juce::jmax (area.getHeight() + 2.0f * layout.margin, 0.0f) * scale, 1,
                                      kMaxSide);
    layout.blurRadius = juce::jmax (1, roundEvenClamped (fontHeight * 0.16f * scale, 0, kMaxSide));
    return layout;
}

juce::String glowTextKey (const juce::String& text, const juce::Font& font, juce::Colour colour, float scale,
                          juce::Rectangle<float> area, juce::Justification justification, float glow)
{
    // The area's position is left out, so moving a label costs no new render. Numbers are rounded,
    // so widths 100.02 and 100.04 share a picture.
    juce::String key;
    key << text << "|" << font.getTypefaceName() << "/" << font.getTypefaceStyle() << "/"
        << juce::String (font.getExtraKerningFactor(), 3) << "/" << juce::String (font.getHorizontalScale(), 3)
        << "|" << juce::String (font.getHeight(), 2) << "|" << juce::String::toHexString ((int) colour.getARGB())
        << "|" << juce::String (scale, 2) << "|" << juce::String (area.getWidth(), 1) << "x"
        << juce::String (area.getHeight(), 1) << "|" << justification.getFlags() << "|" << juce::String (glow, 2);
    return key;
}

void glowText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
               juce::Rectangle<float> area, juce::Justification justification, float glow)
{
    // The negated comparisons also reject NaN sizes.
    if (text.isEmpty() || ! (area.getWidth() > 0.0f) || ! (area.getHeight() > 0.0f))
        return;
    // Scales below 1 are rendered at 1 and shrunk when drawn.
    const float s = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto layout = glowTextLayout (font.getHeight(), area, s);
    const float d = layout.margin;
    // A label outside the area being painted would draw nothing: it is neither looked up nor
    // rendered, so a panel repainting a sliver of itself pays only for the labels in it.
    if (! g.clipRegionIntersects (area.expanded (d + 1.0f).getSmallestIntegerContainer()))
        return;

    auto& images = Cache::getInstance()->textImages;
    const auto key = glowTextKey (text, font, colour, s, area, justification, glow);
    auto found = images.find (key);
    if (found == images.end())
    {
        // The whole table is dropped at once, before the insertion, so found is never left
        // pointing at an erased entry. As the test is "greater than", the table can reach one more
        // than the limit.
        if ((int) images.size() > kTextImageLimit)
            images.clear();

        juce::Image crisp (juce::Image::ARGB, layout.width, layout.height, true, juce::SoftwareImageType());
        {
            juce::Graphics tg (crisp);
            // Text is drawn in logical units, with its origin moved in by the margin in physical
            // pixels.
            tg.addTransform (juce::AffineTransform::scale (s).translated (d * s, d * s));
            tg.setColour (colour);
            tg.setFont (font);
            tg.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, area.getWidth(), area.getHeight()), justification,
                         false);
        }
        juce::Image result (juce::Image::ARGB, layout.width, layout.height, true, juce::SoftwareImageType());
        {
            juce::Graphics rg (result);
            if (glow > 0.0f)
            {
                // juce::Image shares its pixels when copied, so without createCopy the blur would
                // also soften the crisp text.
                auto halo = crisp.createCopy();
                boxBlur (halo, layout.blurRadius);
                rg.setOpacity (juce::jmin (glow, 1.0f));
                rg.drawImageAt (halo, 0, 0);
                // Opacity goes back to full, or the crisp text would fade with the halo.
                rg.setOpacity (1.0f);
            }
            rg.drawImageAt (crisp, 0, 0);
        }
        found = images.emplace (key, result).first;
    }
    // Scaling by 1/s undoes the render scale, and the shift by d puts the text, not the margin, at
    // the area's corner.
    if (found->second.isValid())
        g.drawImageTransformed (found->second,
                                juce::AffineTransform::scale (1.0f / s).translated (area.getX() - d, area.getY() - d));
}
} // namespace sennwick::ui::art
