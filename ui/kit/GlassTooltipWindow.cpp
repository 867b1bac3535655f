/*
 * Points the window at its own glassLook member after the base is built, and clears it before
 * destruction.
 */
#include "ui/kit/GlassTooltipWindow.h"

namespace tavik4::ui
{
GlassTooltipWindow::GlassTooltipWindow (juce::Component* parent, int delayMs)
    : juce::TooltipWindow (parent, delayMs)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    setOpaque (false);
    setLookAndFeel (&glassLook);
}

GlassTooltipWindow::~GlassTooltipWindow()
{
    setLookAndFeel (nullptr);
}
} // namespace tavik4::ui
