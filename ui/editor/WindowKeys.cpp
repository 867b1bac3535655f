#include "ui/editor/WindowKeys.h"

namespace sennwick::ui
{
WindowKeys::WindowKeys (juce::Component& o, juce::Component& t) : owner (o), target (t)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    owner.addComponentListener (this);
    owner.addMouseListener (this, true);
    attach();
}

WindowKeys::~WindowKeys()
{
    detach();
    owner.removeMouseListener (this);
    owner.removeComponentListener (this);
}

bool WindowKeys::focusIsInside() const
{
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && focused != &owner && owner.isParentOf (focused);
}

bool WindowKeys::route (const juce::KeyPress& key)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (focusIsInside())
        return false;
    // Checked here, not at construction: an owner may make this before it adds target.
    jassert (&owner == &target || owner.isParentOf (&target));
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    for (auto* c = &target; c != nullptr; c = c->getParentComponent())
    {
        if (c != focused && c->keyPressed (key))
            return true;
        if (c == &owner)
            break;
    }
    return false;
}

bool WindowKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // A key from a component inside owner has come up through target's parents already, or
    // belongs to a control that is being typed into.
    return route (key);
}

void WindowKeys::mouseDown (const juce::MouseEvent&)
{
    // After the pressed control's own handling, so a box that opened its editor keeps it.
    if (! focusIsInside() && target.isShowing() && target.getWantsKeyboardFocus())
        target.grabKeyboardFocus();
}

void WindowKeys::componentParentHierarchyChanged (juce::Component&)
{
    attach();
}

void WindowKeys::attach()
{
    auto* top = owner.getTopLevelComponent();
    if (top == window.getComponent())
        return;
    detach();
    window = top;
    if (top != nullptr)
        top->addKeyListener (this);
}

void WindowKeys::detach()
{
    if (auto* w = window.getComponent())
        w->removeKeyListener (this);
    window = nullptr;
}
} // namespace sennwick::ui
