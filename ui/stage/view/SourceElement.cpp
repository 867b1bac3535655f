/*
 * Offers a press action to assistive technology on a component that ignores the mouse; the action
 * runs press(), which passes the uuid held at that moment to the constructor's callback.
 */
#include "ui/stage/view/SourceElement.h"

namespace sennwick::ui
{
SourceElement::SourceElement (std::function<void (const stage::Uuid&)> pressed) : onPress (std::move (pressed))
{
    setInterceptsMouseClicks (false, false);
}

SourceElement::~SourceElement() = default;

std::unique_ptr<juce::AccessibilityHandler> SourceElement::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { press(); }));
}

void SourceElement::press()
{
    // Calling an empty std::function would throw, so without a callback a press does nothing.
    if (onPress)
        onPress (uuid);
}
} // namespace sennwick::ui
