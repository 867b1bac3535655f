#pragma once

#include "ui/kit/GlassTooltipLookAndFeel.h"

namespace tavik4::ui
{
/** A tooltip window that draws itself as a glass card whatever look-and-feel its parent uses.
    Showing, hiding and the delay are juce::TooltipWindow's. Message thread only. */
class GlassTooltipWindow : public juce::TooltipWindow
{
public:
    /** Adds the window to parent as a hidden child that shows tips after delayMs. */
    GlassTooltipWindow (juce::Component* parent, int delayMs);
    ~GlassTooltipWindow() override;

private:
    // Declared after the base, so it is made after it and destroyed before it; the window
    // lets go of it in the destructor first.
    GlassTooltipLookAndFeel glassLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassTooltipWindow)
};
} // namespace tavik4::ui
