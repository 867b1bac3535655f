#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace sennwick::ui
{
/** A pop-up menu a panel wants shown: its items, where, and what to do with the chosen id (0
    when it was dismissed). The panel builds the request; presenting it is a separate step, so
    a test can pick an item without a display. */
struct MenuRequest
{
    struct Item
    {
        int id = 0;
        juce::String text;
        bool ticked = false;
    };

    std::vector<Item> items;
    juce::Rectangle<int> screenArea;
    std::function<void (int)> onResult;
};

/** Shows the request as an asynchronous juce::PopupMenu targeting the component, drawn with
    the component's look-and-feel. Message thread. */
void showPopupMenu (juce::Component& target, MenuRequest request);
} // namespace sennwick::ui
