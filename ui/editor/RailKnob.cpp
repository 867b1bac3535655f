/*
 * Configures a rotary slider the same way from both constructors and passes pointer entry and exit
 * on to an optional callback after the base class has handled them.
 */
#include "ui/editor/RailKnob.h"

namespace sennwick::ui
{
RailKnob::RailKnob() { setUp(); }

RailKnob::RailKnob (Context context) : FeelSlider (std::move (context)) { setUp(); }

void RailKnob::setUp()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    // Clockwise from the top these are 225° and 495°, a 270° sweep; true stops a drag at either
    // end.
    setRotaryParameters (3.926991f, 8.6393795f, true);
    setScrollWheelEnabled (true);
    setMouseClickGrabsKeyboardFocus (false);
    setWantsKeyboardFocus (false);
}

void RailKnob::mouseEnter (const juce::MouseEvent& e)
{
    FeelSlider::mouseEnter (e);
    if (onHoverChanged)
        onHoverChanged();
}

void RailKnob::mouseExit (const juce::MouseEvent& e)
{
    FeelSlider::mouseExit (e);
    if (onHoverChanged)
        onHoverChanged();
}

void RailKnob::paint (juce::Graphics&) {}
} // namespace sennwick::ui
