#include "ui/editor/DeckKey.h"

namespace sennwick::ui
{
DeckKey::DeckKey (const juce::String& name) : juce::Button (name)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    setButtonText (name);
    setTitle (name);
    // A click here leaves the keyboard where it was, so every shortcut keeps working.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void DeckKey::paintButton (juce::Graphics&, bool, bool) {}

void DeckKey::buttonStateChanged()
{
    if (onButtonStateChanged)
        onButtonStateChanged();
}
} // namespace sennwick::ui
