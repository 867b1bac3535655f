#pragma once
#include "ui/kit/FeelSlider.h"

#include <functional>

namespace sennwick::ui
{
/** The rail's rotary knob: the kit's feel slider with a 270° sweep from the lower left, a hover
    callback and no painting of its own (the rail draws the knob into its card). Message thread
    only. */
class RailKnob : public tavik4::ui::FeelSlider
{
public:
    RailKnob();
    explicit RailKnob (Context context);

    /** Called when the pointer enters or leaves the knob. */
    std::function<void()> onHoverChanged;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void setUp();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RailKnob)
};
} // namespace sennwick::ui
