#pragma once
// A plug-in's editor window as a user meets it on an X display: found below the host's
// top-level window, pressed, dragged and scrolled with pointer events sent to it, and read
// back as a picture. The plug-in's own copy of JUCE reads these events from its own
// connection, exactly as it reads a user's.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace sennwick::testsupport
{
class HostedWindow
{
public:
    /** With movePointer, every pointer event also moves the display's one pointer there (for
        code that asks where it is); without, the events alone carry the position, so that
        tests running side by side on the display do not move each other's pointer.

        While it exists, every X error in the process comes to it (Xlib has one handler for all
        connections: the host's, the plug-in's and this one's). Only one kind passes: a window
        at or below the top-level one of find() that went away before a request of this
        connection reached it. Every other error is kept for xErrors(), and one still kept when
        the window is destroyed fails the running test. One at a time. */
    explicit HostedWindow (bool movePointer = true);
    ~HostedWindow();

    /** The deepest window at or below the top-level one (a native window handle) that has the
        given size; false when there is none. */
    bool find (void* topLevelHandle, int width, int height);

    /** The found window's size, or an empty rectangle. */
    juce::Rectangle<int> bounds() const;

    /** True when the found window and all its ancestors are mapped, so that it can be drawn,
        read back and given the keyboard focus. */
    bool isViewable() const;

    void press (juce::Point<int> at);
    /** Moves the pointer there: a drag while pressed, a hover otherwise. */
    void moveTo (juce::Point<int> at);
    void release (juce::Point<int> at);

    /** Press and release at one point. */
    void click (juce::Point<int> at);

    /** Presses and releases the key of an X key symbol (XK_Tab ...) on the window, which
        hands it to the component that has the keyboard; with control, while Ctrl is held. */
    void key (unsigned long keySymbol, bool control = false);

    /** Sends the window an event that asks for nothing. A program reads its events when its
        connection has new data; one that read the last ones into its queue while waiting for
        a reply of its own sees them only with the next arrival. A test waiting for what it
        sent sends this now and then, as a display's steady traffic would. */
    void wake();

    /** The window's pixels as they are on the display now. A picture that cannot be read fails
        the running test with the reason and gives an invalid image, which a caller must never
        take for a change. */
    juce::Image capture() const;

    /** How many captures have failed so far. */
    int failedCaptures() const;

    /** The X errors kept since the last call, one line each, after every request this
        connection sent has been answered; empty when there were none. */
    juce::StringArray xErrors();

    struct Connection;

private:
    std::unique_ptr<Connection> x;

    JUCE_DECLARE_NON_COPYABLE (HostedWindow)
};
} // namespace sennwick::testsupport
