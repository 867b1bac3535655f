#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavik4::ui
{
/** Draws tooltips as dark rounded glass cards. A text of the form title, " — ", description
    shows the title in bold ink and the rest in regular soft text. Message thread only. */
class GlassTooltipLookAndFeel : public juce::LookAndFeel_V4
{
public:
    GlassTooltipLookAndFeel() = default;

    /** The widest a tooltip's text is laid out, in pixels. */
    static constexpr float maxTextWidth = 316.0f;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The text layout that both the bounds and the painting use. */
    static juce::TextLayout layoutTooltipText (const juce::String& text, float maxWidth);

    /** The width a card of cardWidth pixels lays its text out in: the width its bounds were
        made for (the text's own width, 24 less than the card), at most maxTextWidth. So the
        painted text wraps exactly as the measured one and fits the card whole. */
    static float textWidthForCard (int cardWidth);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassTooltipLookAndFeel)
};
} // namespace tavik4::ui
