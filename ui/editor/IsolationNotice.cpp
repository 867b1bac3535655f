/*
 * Builds a text banner whose backdrop fades out downwards. setMessage stores the text and switches
 * visibility but does not lay it out; layoutFor must follow a change, as it splits the message,
 * wraps it and sets the bounds. paint relies on the layout, text bounds and scale left by the last
 * layoutFor.
 */
#include "ui/editor/IsolationNotice.h"

#include "ui/kit/ArtFonts.h"

namespace sennwick::ui
{
namespace
{
const juce::Colour editorBackground { 0xff06070a };

int roundHalfEven (float v)
{
    // Ties go to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (v);
}
} // namespace

NoticeText splitNoticeText (const juce::String& message)
{
    const int i = message.indexOf (". ");
    if (i < 0)
        return { message.trimEnd(), {} };
    return { message.substring (0, i + 2).trimEnd(), message.substring (i + 2).trim() };
}

juce::Rectangle<float> noticeTextColumn (int editorWidth)
{
    const float s = (float) editorWidth / 1440.0f;
    // At 1440 the room left is 1440 - 16 - 336 - 32 = 1056, so the cap of 640 wins; below 270
    // pixels 640 * s drops under 120 and the floor takes over.
    const float width = juce::jmax (120.0f, juce::jmin (640.0f * s, (float) (editorWidth - roundHalfEven (16.0f * s)
                                                                               - roundHalfEven (336.0f * s))
                                                                         - 2.0f * 16.0f * s));
    return { 16.0f * s, 14.0f * s, width, 0.0f };
}

IsolationNotice::IsolationNotice() = default;

bool IsolationNotice::setMessage (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (text == message)
        return false;
    message = text;
    setTitle (text);
    setVisible (text.isNotEmpty());
    return true;
}

void IsolationNotice::layoutFor (int editorWidth)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const float s = (float) editorWidth / 1440.0f;
    scale = s;
    textBounds = noticeTextColumn (editorWidth);

    const auto parts = splitNoticeText (message);
    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (3.0f * s);
    text.append (parts.title, art::nameFont (14.0f * s), juce::Colour (0xf0ede9f6));
    if (parts.body.isNotEmpty())
        text.append ("\n" + parts.body, art::valueFont (12.5f * s), juce::Colour (0xb2ede9f6));

    // The height limit is far beyond what a notice needs, so the text is not cut; its real height
    // is read back afterwards.
    layout.createLayout (text, textBounds.getWidth(), 10000000.0f);
    textBounds.setHeight (layout.getHeight());

    setBounds (0, roundHalfEven ((float) editorWidth * 56.0f / 1440.0f), editorWidth,
               roundHalfEven (layout.getHeight() + 14.0f * s + 44.0f * s));
}

void IsolationNotice::paint (juce::Graphics& g)
{
    if (message.isEmpty())
        return;
    const float h = (float) getHeight();
    juce::ColourGradient fade (editorBackground.withAlpha ((juce::uint8) 199), 0.0f, 0.0f,
                               editorBackground.withAlpha ((juce::uint8) 0), 0.0f, h, false);
    // The middle stop lies 6 units below the text: at 1440 with text 40 high it is (54 + 6) / 98,
    // about 0.61. The test on h avoids dividing by zero.
    if (h > 0.0f)
        fade.addColour (juce::jlimit (0.0, 1.0, (double) ((textBounds.getBottom() + 6.0f * scale) / h)),
                        editorBackground.withAlpha ((juce::uint8) 158));
    g.setGradientFill (fade);
    g.fillAll();
    layout.draw (g, textBounds);
}

std::unique_ptr<juce::AccessibilityHandler> IsolationNotice::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
}
} // namespace sennwick::ui
