#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace sennwick::ui
{
/** A message split into its first sentence (the title) and the rest (the body). */
struct NoticeText
{
    juce::String title;
    juce::String body;
};

/** The title runs through the first ". " (its full stop kept); the rest, trimmed, is the body.
    Without ". " the whole message is the title. */
NoticeText splitNoticeText (const juce::String& message);

/** Where the notice's text column starts and how wide it is for an editor width W: at
    (16, 14) design units, W less the rail and margins, at most 640 units and at least 120
    pixels. The height is left 0. */
juce::Rectangle<float> noticeTextColumn (int editorWidth);

/** The banner across the editor, below the top band and over the stage view, that says the
    instance has lost its stage and what to do. Visible exactly while its text is not empty;
    takes no clicks; reads to accessibility clients as static text titled with the message.
    Message thread only. */
class IsolationNotice final : public juce::Component
{
public:
    IsolationNotice();

    /** Takes the text; returns false (and changes nothing) when it is the one shown. */
    bool setMessage (const juce::String& text);

    const juce::String& getMessage() const noexcept { return message; }

    /** Lays the text out for the editor's width and places the notice below the top band. */
    void layoutFor (int editorWidth);

    juce::Rectangle<float> getTextBounds() const noexcept { return textBounds; }

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::String message;
    juce::TextLayout layout;
    juce::Rectangle<float> textBounds;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IsolationNotice)
};
} // namespace sennwick::ui
