#include "ui/editor/DeckKey.h"

namespace sennwick::ui
{
DeckKey::DeckKey (const juce::String& name) : juce::Button (name)
{
    setButtonText (name);
    setTitle (name);
}

void DeckKey::paintButton (juce::Graphics&, bool, bool) {}

void DeckKey::buttonStateChanged()
{
    if (onButtonStateChanged)
        onButtonStateChanged();
}
} // namespace sennwick::ui
