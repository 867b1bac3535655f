#include "ui/editor/ValueBox.h"

namespace sennwick::ui::controls
{
ValueBox::ValueBox()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    // Typed into, so it may hold the keys; a click opens the editor, which takes them itself.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    editor.setMultiLine (false);
    editor.setSelectAllWhenFocused (true);
    editor.setJustification (juce::Justification::centredLeft);
    editor.onReturnKey = [this] { endEdit (true); };
    editor.onEscapeKey = [this] { endEdit (false); };
    editor.onFocusLost = [this] { endEdit (true); };
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0b1015));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xfff2f5f8));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x4caba3dd));
    addChildComponent (editor);
}

ValueBox::~ValueBox() = default;

void ValueBox::beginEdit()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! isEnabled() || editing || ! textFunction)
        return;
    editing = true;
    invalid = false;
    editor.setText (textFunction(), juce::dontSendNotification);
    editor.setVisible (true);
    // A box off screen has no keyboard to take (JUCE's grab would do nothing but assert).
    if (editor.isShowing())
        editor.grabKeyboardFocus();
    editor.selectAll();
    repaint();
}

void ValueBox::endEdit (bool commit)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! editing)
        return;
    const auto text = editor.getText();
    if (commit && parseFunction && textFunction && text != textFunction() && ! parseFunction (text))
    {
        // Nothing was applied; the text stays as typed, to be corrected, tried again or
        // abandoned with Escape.
        invalid = true;
        repaint();
        return;
    }
    editing = false;
    invalid = false;
    // The keys go back to the window rather than stay with the box, so the shortcuts work
    // again once the typing is done.
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
    editor.setVisible (false);
    repaint();
}

void ValueBox::mouseEnter (const juce::MouseEvent&) { repaint(); }
void ValueBox::mouseExit (const juce::MouseEvent&) { repaint(); }
void ValueBox::mouseDown (const juce::MouseEvent&) { beginEdit(); }

bool ValueBox::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::returnKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        beginEdit();
        return true;
    }
    return false;
}

void ValueBox::paint (juce::Graphics& g)
{
    if (! invalid)
        return;
    g.setColour (juce::Colour (0xffff8677));
    g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0),
                            5.0f * scale, 1.2f);
}

void ValueBox::resized()
{
    const int a = juce::roundToInt (3.0f * scale), b = juce::roundToInt (2.0f * scale);
    editor.setBounds (a, b, juce::jmax (getWidth() - 2 * a, 0), juce::jmax (getHeight() - 2 * b, 0));
}
} // namespace sennwick::ui::controls
