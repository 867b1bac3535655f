#pragma once
#include "core/stage/Uuid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace sennwick::ui
{
/** An invisible child of the stage view over one source of the picture, so that screen
    readers and keyboard users can find the source: a button whose title, description and help
    say which track it is, where its engine puts it and how to move it. It paints nothing and
    takes no mouse clicks; the view below gets every mouse event. */
class SourceElement final : public juce::Component
{
public:
    /** pressed is called with the element's uuid when the element is pressed through the
        accessibility interface. */
    explicit SourceElement (std::function<void (const stage::Uuid&)> pressed);
    ~SourceElement() override;

    stage::Uuid uuid;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** What pressing the element through the accessibility interface does. */
    void press();

private:
    std::function<void (const stage::Uuid&)> onPress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceElement)
};
} // namespace sennwick::ui
