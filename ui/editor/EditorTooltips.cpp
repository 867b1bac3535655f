#include "ui/editor/EditorTooltips.h"

namespace sennwick::ui
{
EditorTooltips::EditorTooltips (juce::Component& ownerComponent, int delay)
    : owner (ownerComponent), delayMs (delay), settings (tavik4::ui::detail::SharedSettingsFile::shared())
{
    // A missing key or settings file counts as on; the choice holds for the editor's life.
    if (settings == nullptr || settings->getBool ("showTooltips"))
        window = std::make_unique<tavik4::ui::GlassTooltipWindow> (&owner, delayMs);
}

EditorTooltips::~EditorTooltips()
{
    window.reset();
    settings.reset();
}
} // namespace sennwick::ui
