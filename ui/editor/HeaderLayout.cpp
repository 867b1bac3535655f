/*
 * Scales the design-unit zone table to a bar's width and answers geometry questions on it: which
 * zone holds a point, and what seat value a pointer position means. The label wrapping at the end
 * depends only on its text, font and width.
 */
#include "ui/editor/HeaderLayout.h"

namespace sennwick::ui::header
{
bool holds (juce::Rectangle<float> r, juce::Point<float> p)
{
    return p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom();
}

Layout layoutFor (float barWidth)
{
    const float s = barWidth / kDesignWidth;
    Layout layout;
    for (int i = 0; i < kNumZones; ++i)
        layout.zones[(size_t) i] = kZones[(size_t) i].area * s;
    layout.sync = kSyncArea * s;
    return layout;
}

bool takesClick (float barWidth, int x, int y)
{
    return (float) y < barWidth * kClickableHeight / kDesignWidth && x >= 0;
}

int zoneAt (const Layout& layout, juce::Point<float> point)
{
    for (int i = 0; i < kNumZones; ++i)
        if (holds (layout.zones[(size_t) i], point))
            return i;
    return -1;
}

float seatFromX (float barWidth, float x)
{
    if (barWidth <= 0.0f)
        return 0.0f;
    const float s = barWidth / kDesignWidth;
    // On a bar 720 wide s is 0.5, so x = 363 is 726 units, 54 past the start, which gives 50;
    // positions off either end clamp.
    return juce::jlimit (0.0f, 100.0f, (x / s - kSeatStart) / kSeatLength * 100.0f);
}

juce::StringArray wrapLabel (const juce::String& text, const juce::Font& font, float width)
{
    juce::StringArray words;
    words.addTokens (text, " ", {});
    words.removeEmptyStrings();
    // Starts at the last word but one, so there is a word after i to join; a dot at the very end
    // stays alone.
    for (int i = words.size() - 1; --i >= 0;)
        if (words[i] == juce::String::charToString ((juce::juce_wchar) 0xb7))
        {
            words.set (i, words[i] + " " + words[i + 1]);
            words.remove (i + 1);
        }

    juce::StringArray lines;
    for (const auto& word : words)
    {
        const auto joined = lines.isEmpty() ? word : lines[lines.size() - 1] + " " + word;
        if (! lines.isEmpty() && font.getStringWidthFloat (joined) <= width)
            lines.set (lines.size() - 1, joined);
        else
            lines.add (word);
    }
    return lines;
}
} // namespace sennwick::ui::header
