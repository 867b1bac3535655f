/*
 * Measures and paints tooltip cards. getTooltipBounds lays the text out at its widest, adds fixed
 * padding and places the card beside the pointer within the parent area. drawTooltip later takes
 * the same padding off the card's width and lays the text out again, so the padding numbers in
 * both methods have to change together.
 */
#include "ui/kit/GlassTooltipLookAndFeel.h"

#include "ui/kit/DefaultFont.h"

namespace tavik4::ui
{
namespace
{
    const juce::Colour ink (0xfff2f5f8);
    const juce::Colour softText (0xffc4cad3);
    const juce::Colour edge (0xff272c35);
    const juce::Colour cardTop = juce::Colour (0xff14161c).brighter (0.05f).withAlpha ((std::uint8_t) 0xfb);
    const juce::Colour cardBottom = juce::Colour (0xff0b0d11).withAlpha ((std::uint8_t) 0xfb);

    // A title longer than this is not a title: the text is shown as one plain run.
    constexpr int maxTitleLength = 48;
} // namespace

juce::TextLayout GlassTooltipLookAndFeel::layoutTooltipText (const juce::String& text, float maxWidth)
{
    juce::AttributedString s;
    s.setLineSpacing (2.0f);
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setReadingDirection (juce::AttributedString::natural);

    // Without the separator n is -1, and text that starts with it gives 0; both take the plain
    // branch. The second substring starts at n, so the dash is drawn in the description's style.
    const juce::String separator = juce::String (" ") + juce::String::charToString ((juce::juce_wchar) 0x2014) + " ";
    const int n = text.indexOf (separator);

    if (n > 0 && n < maxTitleLength)
    {
        s.append (text.substring (0, n), defaultFont (13.0f, true), ink);
        s.append (text.substring (n), defaultFont (13.0f, false), softText);
    }
    else
    {
        s.append (text, defaultFont (13.0f, false), softText);
    }

    juce::TextLayout layout;
    layout.createLayout (s, maxWidth, 10000000.0f);
    return layout;
}

float GlassTooltipLookAndFeel::textWidthForCard (int cardWidth)
{
    // A 124 pixel card gives 100; a card narrower than its padding gives 0 instead of a negative
    // width.
    return juce::jlimit (0.0f, maxTextWidth, (float) (cardWidth - 24));
}

juce::Rectangle<int> GlassTooltipLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                                juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, maxTextWidth);
    // Rounding up keeps a fractional text width from losing its last part: 100.3 becomes 101, so
    // the card is 125 wide and drawTooltip lays out in 101.
    const int w = (int) std::ceil (layout.getWidth()) + 24;
    const int h = (int) std::ceil (layout.getHeight()) + 18;

    // The card opens toward the roomier side. In a parent spanning 0 to 1000, a pointer at 900
    // with a 200 wide card puts its left edge at 688.
    const int x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - 12 : screenPos.x + 18;
    const int y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 8 : screenPos.y + 22;

    const int width = std::min (w, parentArea.getWidth());
    const int height = std::min (h, parentArea.getHeight());
    // The outer max wins, so a card larger than the parent starts at the parent's left edge.
    const int left = std::max (parentArea.getX(), std::min (x, parentArea.getRight() - w));
    const int top = std::max (parentArea.getY(), std::min (y, parentArea.getBottom() - h));
    return { left, top, width, height };
}

void GlassTooltipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The half-pixel inset centres the one-pixel border on whole pixels.
    const auto w = (float) std::max (width - 1, 0);
    const auto h = (float) std::max (height - 1, 0);
    const juce::Rectangle<float> area (0.5f, 0.5f, w, h);

    juce::Path card;
    card.addRoundedRectangle (area, 7.0f);

    g.setGradientFill (juce::ColourGradient (cardTop, 0.5f + w / 2.0f, 0.5f, cardBottom, 0.5f + w / 2.0f, h + 0.5f, false));
    g.fillPath (card);

    g.saveState();
    g.reduceClipRegion (card);
    g.setColour (ink.withAlpha ((std::uint8_t) 0x0e));
    g.fillRect (juce::Rectangle<float> (4.7f, 1.3f, std::max (w - 8.4f, 0.0f), 1.0f));
    // The clip has to end before the border is drawn, since half of that stroke lies outside the
    // card path.
    g.restoreState();

    g.setColour (edge);
    g.drawRoundedRectangle (area, 7.0f, 1.0f);

    // Laid out in the width it was measured in: a narrower one would wrap it onto a line more
    // than the card holds.
    const auto layout = layoutTooltipText (text, textWidthForCard (width));
    layout.draw (g, { 12.5f, 9.5f, std::max (w - 24.0f, 0.0f), std::max (h - 18.0f, 0.0f) });
}
} // namespace tavik4::ui
