#include "ui/kit/GlassTooltipWindow.h"

namespace tavik4::ui
{
GlassTooltipWindow::GlassTooltipWindow (juce::Component* parent, int delayMs)
    : juce::TooltipWindow (parent, delayMs)
{
    setOpaque (false);
    setLookAndFeel (&glassLook);
}

GlassTooltipWindow::~GlassTooltipWindow()
{
    setLookAndFeel (nullptr);
}
} // namespace tavik4::ui
