#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace sennwick::ui
{
/** A key of the rail's card: a button that paints nothing (the rail draws its look) and
    reports every change of that look. Message thread only. */
class DeckKey : public juce::Button
{
public:
    explicit DeckKey (const juce::String& name);

    /** Called when the pointer enters or leaves, on press and release, and when the toggle
        state changes. */
    std::function<void()> onButtonStateChanged;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void buttonStateChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeckKey)
};
} // namespace sennwick::ui
