/*
 * Turns a request into a JUCE pop-up and returns before a choice is made; item ids must not be 0,
 * which reports a dismissal.
 */
#include "ui/editor/MenuRequest.h"

namespace sennwick::ui
{
void showPopupMenu (juce::Component& target, MenuRequest request)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    juce::PopupMenu menu;
    menu.setLookAndFeel (&target.getLookAndFeel());
    for (const auto& item : request.items)
        menu.addItem (item.id, item.text, true, item.ticked);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target).withTargetScreenArea (request.screenArea),
                        std::move (request.onResult));
}
} // namespace sennwick::ui
