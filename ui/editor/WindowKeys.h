#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace sennwick::ui
{
/** Keys belong to the window. While no component inside owner has the keyboard focus (none
    has it at all, the window itself or owner has it, or a component outside owner), a key that
    reaches owner's window is handed to target and on up through its parents to owner, as if
    target had the focus; so the keys work as soon as the window shows and whatever was clicked.
    A press anywhere in owner while the focus is not inside it gives target the focus (and with
    it the window the system's keyboard). Controls that are typed into keep their keys.

    Follows owner into whatever window holds it. target is owner or lies inside it by the time
    a key comes. Message thread only. */
class WindowKeys final : private juce::KeyListener, private juce::ComponentListener, private juce::MouseListener
{
public:
    WindowKeys (juce::Component& owner, juce::Component& target);
    ~WindowKeys() override;

    /** Hands a key to target and its parents up to owner, skipping the one that has the focus
        (it has had the key); true when one of them used it. Nothing while a component inside
        owner has the focus. */
    bool route (const juce::KeyPress& key);

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void attach();
    void detach();
    /** True while a component inside owner (not owner itself) has the focus. */
    bool focusIsInside() const;

    juce::Component& owner;
    juce::Component& target;
    juce::Component::SafePointer<juce::Component> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowKeys)
};
} // namespace sennwick::ui
