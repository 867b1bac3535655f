#pragma once
// A glass tooltip drawn as the window draws it, on a card taller than its bounds, to see whether
// its text fits the bounds the look gave it. Message thread.
#include "ui/editor/support/Shots.h"
#include "ui/kit/GlassTooltipLookAndFeel.h"

#include <gtest/gtest.h>

namespace sennwick::testsupport
{
struct TooltipCard
{
    juce::Image image;  ///< the card at its bounds' size, at the scale it was drawn at
    int inkInside = 0;  ///< text pixels within the bounds' height
    int inkBelow = 0;   ///< text pixels past it: words the card would cut off
};

inline TooltipCard drawTooltipCard (tavik4::ui::GlassTooltipLookAndFeel& look, const juce::String& text, float scale)
{
    const auto bounds = look.getTooltipBounds (text, { 100, 100 }, { 0, 0, 1600, 1000 });
    const int w = bounds.getWidth(), h = bounds.getHeight(), extra = 40;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) (h + extra) * scale),
                       true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        look.drawTooltip (g, text, w, h + extra);
    }
    // The card is dark glass; only text is brighter than half.
    const auto inkIn = [&] (float top, float bottom)
    {
        int ink = 0;
        for (int y = juce::roundToInt (top * scale); y < juce::roundToInt (bottom * scale); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt (x, y).getBrightness() > 0.5f;
        return ink;
    };
    TooltipCard card;
    card.inkInside = inkIn (0.0f, (float) h);
    card.inkBelow = inkIn ((float) h - 8.0f, (float) (h + extra - 10));
    card.image = image.getClippedImage (image.getBounds().withHeight (juce::roundToInt ((float) h * scale)));
    return card;
}

/** Every text, drawn at 1x and 2x, shows whole on its card; the longest is saved as
    <shotName>.png and <shotName>@2x.png. */
inline void expectTooltipsFit (const juce::StringArray& texts, const juce::String& shotName)
{
    tavik4::ui::GlassTooltipLookAndFeel look;
    juce::String longest;
    for (const auto& text : texts)
    {
        if (text.length() > longest.length())
            longest = text;
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto card = drawTooltipCard (look, text, scale);
            EXPECT_GT (card.inkInside, 0) << text;
            EXPECT_EQ (card.inkBelow, 0) << text << " at " << scale << "x loses its end";
        }
    }
    saveImage (drawTooltipCard (look, longest, 1.0f).image, (shotName + ".png").toRawUTF8());
    saveImage (drawTooltipCard (look, longest, 2.0f).image, (shotName + "@2x.png").toRawUTF8());
}
} // namespace sennwick::testsupport
