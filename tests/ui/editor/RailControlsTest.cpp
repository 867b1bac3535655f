/*
 * Tests the rail's small controls on their own, without a window or a model. A value box takes its
 * text from textFunction and offers typed text to parseFunction, whose answer decides whether the
 * editor closes or stays open marked invalid. The key and the knob are checked for the callbacks
 * they fire when their look or hover state changes, and the knob also for its sweep.
 */
#include "ui/editor/DeckKey.h"
#include "ui/editor/RailKnob.h"
#include "ui/editor/ValueBox.h"
#include "ui/editor/support/PanelTestSupport.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;
using sennwick::ui::controls::ValueBox;

namespace
{
// Stands in for the box's owner: it holds the value text, accepts digits only and counts how often
// it is asked, so a test can tell a rejected commit from one that never reached the parser.
struct Box : ::testing::Test
{
    Box()
    {
        box.setBounds (0, 0, 80, 22);
        box.textFunction = [this] { return shown; };
        box.parseFunction = [this] (const juce::String& text)
        {
            ++parses;
            if (! text.containsOnly ("0123456789"))
                return false;
            shown = text;
            return true;
        };
    }

    // Sets the text without notifying, so nothing is committed until endEdit or a focus loss.
    void type (const juce::String& text) { box.getEditor().setText (text, juce::dontSendNotification); }

    // Declared before the box: members are destroyed in reverse order, so JUCE is still running
    // when the box goes.
    juce::ScopedJuceInitialiser_GUI gui;
    ValueBox box;
    juce::String shown { "42" };
    int parses = 0;
};
} // namespace

TEST_F (Box, ReturnOpensOnlyWithoutModifiers)
{
    for (const auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        // False means the key was not consumed, which lets JUCE offer it to the parent components.
        EXPECT_FALSE (box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, mods, 0)));
        EXPECT_FALSE (box.isEditing());
    }
    EXPECT_FALSE (box.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (box.isEditing());
    EXPECT_EQ (box.getEditor().getText(), "42");
    EXPECT_TRUE (box.getEditor().isVisible());
}

TEST_F (Box, RejectedTextStaysAsTypedAndIsTriedAgain)
{
    box.beginEdit();
    type ("abc");
    box.endEdit (true);
    EXPECT_EQ (parses, 1);
    EXPECT_TRUE (box.isEditing());
    EXPECT_TRUE (box.isInvalid());
    EXPECT_EQ (shown, "42");
    EXPECT_EQ (box.getEditor().getText(), "abc");

    // A click elsewhere (the editor loses the focus) tries the same text again.
    box.getEditor().onFocusLost();
    // The second parse shows that a focus loss commits just as endEdit (true) does, and that a
    // rejection does not throw the text away.
    EXPECT_EQ (parses, 2);
    EXPECT_TRUE (box.isEditing());
    EXPECT_TRUE (box.isInvalid());
    EXPECT_EQ (box.getEditor().getText(), "abc");

    // Typed back to the value shown: closes without asking the owner.
    type ("42");
    box.endEdit (true);
    EXPECT_EQ (parses, 2);
    EXPECT_FALSE (box.isEditing());
    EXPECT_FALSE (box.isInvalid());

    // Rejected, then Escape: closed, the outline gone.
    box.beginEdit();
    type ("x");
    box.endEdit (true);
    box.endEdit (false);
    EXPECT_FALSE (box.isEditing());
    EXPECT_FALSE (box.isInvalid());
    EXPECT_FALSE (box.getEditor().isVisible());

    box.beginEdit();
    type ("17");
    box.endEdit (true);
    EXPECT_FALSE (box.isEditing());
    EXPECT_EQ (shown, "17");
}

TEST_F (Box, DisabledBoxDoesNotOpen)
{
    box.setEnabled (false);
    // Both ways in are tried, the click and the Return key; neither may open a disabled box.
    box.mouseDown (sennwick::ui::testing::mouseAt (box, { 5.0f, 5.0f }));
    box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (box.isEditing());
}

TEST (RailControls, KeyReportsEveryLookChange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    DeckKey key ("SOLO");
    EXPECT_EQ (key.getTitle(), "SOLO");
    int changes = 0;
    key.onButtonStateChanged = [&] { ++changes; };
    // Each call names a state other than the current one, since JUCE reports nothing when the
    // state stays the same.
    key.setState (juce::Button::buttonOver);
    EXPECT_EQ (changes, 1);
    key.setState (juce::Button::buttonDown);
    EXPECT_EQ (changes, 2);
    key.setState (juce::Button::buttonNormal);
    EXPECT_EQ (changes, 3);
    // dontSendNotification silences the click and its listeners, but the key now looks different,
    // so the callback must still come.
    key.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (changes, 4);
}

TEST (RailControls, KnobSweepsFromTheLowerLeft)
{
    juce::ScopedJuceInitialiser_GUI gui;
    RailKnob knob;
    const auto rotary = knob.getRotaryParameters();
    // JUCE measures clockwise from 12 o'clock: 1.25 pi is 225 degrees, the lower left. The end,
    // 2.75 pi, is 495 degrees, or 135 after a full turn, the lower right, which makes a sweep of
    // 270 degrees.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi * 1.25f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, juce::MathConstants<float>::pi * 2.75f);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_FALSE (knob.getWantsKeyboardFocus());
    int hovers = 0;
    knob.onHoverChanged = [&] { ++hovers; };
    knob.setBounds (0, 0, 40, 40);
    knob.mouseEnter (sennwick::ui::testing::mouseAt (knob, { 5.0f, 5.0f }, {}));
    knob.mouseExit (sennwick::ui::testing::mouseAt (knob, { 50.0f, 5.0f }, {}));
    // One call for entering and one for leaving.
    EXPECT_EQ (hovers, 2);
}
