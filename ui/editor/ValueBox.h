#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace sennwick::ui::controls
{
/** The click-to-type box under a rail knob. A click (or Return) opens a one-line editor with
    the current value text; Return or a click elsewhere hands the typed text to the owner,
    Escape closes without a change. A text the owner rejects changes nothing: the editor stays
    open with the text as typed, outlined in red; Return or a click elsewhere tries it again,
    Escape abandons it.

    Draws only that outline; the value under the knob is the owner's to draw. Message thread
    only. */
class ValueBox : public juce::Component, public juce::SettableTooltipClient
{
public:
    ValueBox();
    ~ValueBox() override;

    /** The current value text, offered for editing. */
    std::function<juce::String()> textFunction;
    /** Takes a typed text; false rejects it. */
    std::function<bool (const juce::String&)> parseFunction;
    /** The editor's font at a height (the owner's layout uses it). */
    std::function<juce::Font (float)> fontFunction;

    /** Pixels per design unit, set by the owner's layout. */
    float scale = 1.0f;

    /** Opens the editor; nothing while disabled, already open or without a textFunction. */
    void beginEdit();

    /** Closes the editor, handing its text to the owner when committing. */
    void endEdit (bool commit);

    bool isEditing() const noexcept { return editing; }
    bool isInvalid() const noexcept { return invalid; }
    juce::TextEditor& getEditor() noexcept { return editor; }

    // juce::Component
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    juce::TextEditor editor;
    bool editing = false;
    bool invalid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueBox)
};
} // namespace sennwick::ui::controls
