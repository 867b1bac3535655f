#pragma once
#include "ui/kit/GlassTooltipWindow.h"
#include "ui/kit/SharedSettingsFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace sennwick::ui
{
/** Owns the editor's tooltip window, made once at construction unless the shared setting
    "showTooltips" is off. The window goes before the settings file is let go. */
class EditorTooltips
{
public:
    EditorTooltips (juce::Component& owner, int delayMs);
    ~EditorTooltips();

    bool hasWindow() const noexcept { return window != nullptr; }

private:
    juce::Component& owner;
    const int delayMs;
    std::shared_ptr<tavik4::ui::detail::SharedSettingsFile> settings;
    std::unique_ptr<tavik4::ui::GlassTooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE (EditorTooltips)
};
} // namespace sennwick::ui
