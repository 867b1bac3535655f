// GoogleTest before the X headers, whose macros (None, Bool ...) would break it.
#include <gtest/gtest.h>

// The define has to come before the first JUCE header below: JUCE's GUI module brings in the X11
// headers and exposes its X11Symbols table of Xlib functions only when it is set.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "plugin/support/HostedWindow.h"

#include <X11/keysym.h>

#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace sennwick::testsupport
{
// State shared by the methods and the free functions below. A null display means X could not be
// reached and a zero window means nothing has been found; the methods test for these before they
// call Xlib. The time is a made-up event clock that each pointer or key event moves on by 20, so
// timestamps keep rising.
struct HostedWindow::Connection
{
    juce::X11Symbols* symbols = nullptr;
    ::Display* display = nullptr;
    ::Window window = 0;
    ::Time time = 1;
    // True from just before the press event until just after the release event, so motion sent in
    // between reads as a drag.
    bool buttonDown = false;
    bool movePointer = true;
    XErrorHandler previousHandler = nullptr;
    int failedCaptures = 0;
};

namespace
{
/** An X error as the handler met it; read into words later, outside the handler, where Xlib
    may be called again. */
struct XErrorRecord
{
    bool ownConnection = false;
    int code = 0, request = 0, minor = 0;
    unsigned long resource = 0;
};

// The handler is one function for the whole process, so what it keeps is too. Xlib calls it
// on whichever thread read the error; the lock is for that.
struct XErrorLog
{
    std::mutex lock;
    ::Display* own = nullptr;
    // Ids stay here after their windows are destroyed, which is how a late error about one is
    // still recognised.
    std::set<unsigned long> windows; // at or below the top-level window of the last find()
    std::vector<XErrorRecord> kept;
};

XErrorLog& errorLog()
{
    // Xlib's handler takes no user pointer, so the log is reached through this function; it is
    // built on first use and outlives each HostedWindow.
    static XErrorLog log;
    return log;
}

// Other test programs share the display, and the plug-in's windows come and go while the tree
// is walked and events are sent: a window of that tree gone before a request of this
// connection reached it is an error to pass over. Any other error is the program's (the
// host's or the plug-in's) or this connection's own, and is kept for the test to fail on.
int keepXError (::Display* display, ::XErrorEvent* event)
{
    auto& log = errorLog();
    const std::lock_guard<std::mutex> hold (log.lock);
    XErrorRecord record;
    record.ownConnection = display == log.own;
    record.code = event->error_code;
    record.request = event->request_code;
    record.minor = event->minor_code;
    record.resource = (unsigned long) event->resourceid;
    const bool goneWindow = event->error_code == BadWindow || event->error_code == BadDrawable;
    // Both parts must hold. BadWindow on a listed child from this connection is dropped, while
    // BadMatch on the same child, or BadWindow from another connection, is kept.
    if (record.ownConnection && goneWindow && log.windows.count (record.resource) != 0)
        return 0;
    log.kept.push_back (record);
    // Xlib ignores the value. Returning at all is what matters, since Xlib's default handler would
    // end the process.
    return 0;
}

juce::String describe (HostedWindow::Connection& x, const XErrorRecord& record)
{
    char error[128] {}, request[128] {};
    x.symbols->xGetErrorText (x.display, record.code, error, (int) sizeof (error));
    // The database is keyed by the request number as text and names the core requests. A number it
    // lacks, as with an extension's, falls back to the text given here.
    x.symbols->xGetErrorDatabaseText (x.display, "XRequest", juce::String (record.request).toRawUTF8(), "an extension's",
                                      request, (int) sizeof (request));
    return juce::String (error) + " from " + juce::String (request) + " request " + juce::String (record.request) + "."
         + juce::String (record.minor) + " on 0x" + juce::String::toHexString ((juce::int64) record.resource) + " ("
         + (record.ownConnection ? "the test's connection" : "the host's or the plug-in's connection") + ")";
}
} // namespace

// If the X libraries or the display cannot be opened, the object still exists but find() returns
// false, and with no window the input methods do nothing.
HostedWindow::HostedWindow (bool movePointer) : x (std::make_unique<Connection>())
{
    x->movePointer = movePointer;
    x->symbols = juce::X11Symbols::getInstance();
    if (x->symbols != nullptr && x->symbols->loadAllSymbols())
    {
        x->display = x->symbols->xOpenDisplay (nullptr);
        auto& log = errorLog();
        {
            // The log is emptied and given its owner before the handler goes in, so the first
            // error is judged against this connection and not against what an earlier HostedWindow
            // left.
            const std::lock_guard<std::mutex> hold (log.lock);
            jassert (log.own == nullptr); // one at a time
            log.own = x->display;
            log.windows.clear();
            log.kept.clear();
        }
        x->previousHandler = x->symbols->xSetErrorHandler (keepXError);
    }
}

// Errors nobody collected fail the test here. They are read first because that needs the open
// display; the connection is then closed with the test's handler still in place, as closing can
// itself deliver late errors.
HostedWindow::~HostedWindow()
{
    if (x->display != nullptr)
    {
        const auto left = xErrors();
        EXPECT_TRUE (left.isEmpty()) << "X errors: " << left.joinIntoString ("; ");
        x->symbols->xCloseDisplay (x->display);
        x->symbols->xSetErrorHandler (x->previousHandler);
        const std::lock_guard<std::mutex> hold (errorLog().lock);
        errorLog().own = nullptr;
    }
}

// Hands over the errors kept so far and empties the log, so a second call reports only newer ones
// and a test that expects an error can collect it before destruction.
juce::StringArray HostedWindow::xErrors()
{
    juce::StringArray lines;
    if (x->display == nullptr)
        return lines;
    // Requests are buffered and their errors come back later. The sync waits until the server has
    // handled all that this connection sent; False leaves queued events alone.
    x->symbols->xSync (x->display, False);
    // Xlib keeps one handler and a program may put its own in the place of this one.
    if (const auto current = x->symbols->xSetErrorHandler (keepXError); current != keepXError)
        lines.add ("another X error handler had replaced the test's; errors before this were not seen");
    std::vector<XErrorRecord> kept;
    {
        // The records are swapped out under the lock and described after it is released, because
        // describing calls Xlib and the handler takes this same lock.
        const std::lock_guard<std::mutex> hold (errorLog().lock);
        kept.swap (errorLog().kept);
    }
    for (const auto& record : kept)
        lines.add (describe (*x, record));
    return lines;
}

int HostedWindow::failedCaptures() const
{
    return x->failedCaptures;
}

// Searches the top-level window and its whole tree for an exact size. The last match in the walk
// wins: if an 800 x 600 top level holds an 800 x 600 child, the child is chosen, so events go to
// the inner window. Without a match the window stays 0.
bool HostedWindow::find (void* topLevelHandle, int width, int height)
{
    if (x->display == nullptr)
        return false;
    x->window = 0;
    const auto top = (::Window) (juce::pointer_sized_uint) topLevelHandle;
    const auto known = [] (::Window w)
    {
        const std::lock_guard<std::mutex> hold (errorLog().lock);
        errorLog().windows.insert ((unsigned long) w);
    };
    {
        const std::lock_guard<std::mutex> hold (errorLog().lock);
        errorLog().windows.clear();
    }
    known (top);
    ::XWindowAttributes own {};
    if (x->symbols->xGetWindowAttributes (x->display, top, &own) != 0 && own.width == width && own.height == height)
        x->window = top;
    std::function<void (::Window)> walk = [&] (::Window w)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // Zero means the window went away during the walk; its branch is skipped and the rest of
        // the tree is still searched.
        if (x->symbols->xQueryTree (x->display, w, &root, &parent, &children, &count) == 0)
            return;
        // Children are listed before they are queried, because the handler runs while a query
        // waits for its reply and must already know the id.
        for (unsigned int i = 0; i < count; ++i)
            known (children[i]);
        for (unsigned int i = 0; i < count; ++i)
        {
            ::XWindowAttributes attributes {};
            if (x->symbols->xGetWindowAttributes (x->display, children[i], &attributes) != 0
                && attributes.width == width && attributes.height == height)
                x->window = children[i];
            walk (children[i]);
        }
        if (children != nullptr)
            x->symbols->xFree (children);
    };
    walk (top);
    return x->window != 0;
}

// In the window's own coordinates, so the origin is always 0, 0. Empty when no window was found or
// it has since gone.
juce::Rectangle<int> HostedWindow::bounds() const
{
    ::XWindowAttributes attributes {};
    if (x->window == 0 || x->symbols->xGetWindowAttributes (x->display, x->window, &attributes) == 0)
        return {};
    return { 0, 0, attributes.width, attributes.height };
}

// IsViewable needs the window and all its ancestors to be mapped; a mapped child of a hidden
// parent does not count.
bool HostedWindow::isViewable() const
{
    ::XWindowAttributes attributes {};
    return x->window != 0 && x->symbols->xGetWindowAttributes (x->display, x->window, &attributes) != 0
        && attributes.map_state == IsViewable;
}

namespace
{
// Sends one synthetic pointer event at a point in window coordinates. Does nothing before a
// successful find().
void sendPointer (HostedWindow::Connection& x, int type, juce::Point<int> at)
{
    if (x.window == 0)
        return;
    ::Window child = 0;
    int rootX = 0, rootY = 0;
    const auto root = x.symbols->xDefaultRootWindow (x.display);
    // Events carry root coordinates as well: for a window at 100, 50 on the root, the point 10, 20
    // becomes 110, 70.
    x.symbols->xTranslateCoordinates (x.display, x.window, root, at.x, at.y, &rootX, &rootY, &child);
    // The pointer goes there too, so that anything asking where it is hears the same.
    if (x.movePointer)
        x.symbols->xWarpPointer (x.display, 0, root, 0, 0, 0, 0, rootX, rootY);

    ::XEvent event {};
    x.time += 20;
    const auto fill = [&] (auto& e)
    {
        e.type = type;
        e.display = x.display;
        e.window = x.window;
        e.root = root;
        e.subwindow = 0;
        e.time = x.time;
        e.x = at.x;
        e.y = at.y;
        e.x_root = rootX;
        e.y_root = rootY;
        e.same_screen = True;
    };
    long mask = 0;
    if (type == MotionNotify)
    {
        fill (event.xmotion);
        event.xmotion.state = x.buttonDown ? Button1Mask : 0;
        mask = PointerMotionMask | ButtonMotionMask;
    }
    else
    {
        fill (event.xbutton);
        event.xbutton.button = Button1;
        // X reports the buttons as they were just before the event, so a press carries no button
        // and a release carries button 1.
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
    }
    // The mask picks which clients receive the event, those that selected one of its bits; True
    // lets it pass up to an ancestor if none did on this window.
    x.symbols->xSendEvent (x.display, x.window, True, mask, &event);
    // This only pushes the event out. The program reacts once its own message loop runs, and
    // errors show up at the next sync.
    x.symbols->xFlush (x.display);
}
} // namespace

void HostedWindow::press (juce::Point<int> at)
{
    // The pointer arrives first with the button still up, so the program sees a hover at this
    // point before the press.
    sendPointer (*x, MotionNotify, at);
    x->buttonDown = true;
    sendPointer (*x, ButtonPress, at);
}

void HostedWindow::moveTo (juce::Point<int> at)
{
    sendPointer (*x, MotionNotify, at);
}

void HostedWindow::release (juce::Point<int> at)
{
    sendPointer (*x, ButtonRelease, at);
    x->buttonDown = false;
}

void HostedWindow::click (juce::Point<int> at)
{
    press (at);
    release (at);
}

// With control, four events go out in order: Control down, key down, key up, Control up. The
// middle two carry ControlMask.
void HostedWindow::key (unsigned long keySymbol, bool control)
{
    if (x->window == 0)
        return;
    // X's KeyPress event type; JUCE takes the name for its own class.
    constexpr int keyPressEvent = 2;
    const auto send = [&] (unsigned long symbol, int type)
    {
        ::XEvent event {};
        auto& e = event.xkey;
        e.display = x->display;
        e.window = x->window;
        e.root = x->symbols->xDefaultRootWindow (x->display);
        e.same_screen = True;
        e.keycode = x->symbols->xKeysymToKeycode (x->display, (::KeySym) symbol);
        e.state = control && symbol != XK_Control_L ? ControlMask : 0;
        e.type = type;
        e.time = (x->time += 20);
        x->symbols->xSendEvent (x->display, x->window, True, type == keyPressEvent ? KeyPressMask : KeyReleaseMask, &event);
    };
    // The program keeps its own account of the modifier keys from their presses and releases.
    if (control)
        send (XK_Control_L, keyPressEvent);
    send (keySymbol, keyPressEvent);
    send (keySymbol, KeyRelease);
    if (control)
        send (XK_Control_L, KeyRelease);
    x->symbols->xFlush (x->display);
}

// Sends a message that is not input, giving the program's event loop something to read. With an
// empty mask X delivers it to the client that created the window.
void HostedWindow::wake()
{
    if (x->window == 0)
        return;
    ::XEvent event {};
    auto& e = event.xclient;
    e.type = ClientMessage;
    e.display = x->display;
    e.window = x->window;
    e.message_type = x->symbols->xInternAtom (x->display, "SENNWICK_TEST_WAKE", False);
    e.format = 32;
    x->symbols->xSendEvent (x->display, x->window, False, NoEventMask, &event);
    x->symbols->xFlush (x->display);
}

// A failure is counted, fails the test without stopping it, and returns a null image, so callers
// must check the image before using it.
juce::Image HostedWindow::capture() const
{
    const auto fail = [this] (const juce::String& why)
    {
        ++x->failedCaptures;
        ADD_FAILURE() << "the window's picture cannot be read: " << why;
        return juce::Image();
    };
    const auto area = bounds();
    if (area.isEmpty())
        return fail (x->window == 0 ? "no window was found" : "the window has no size or is gone");
    // X refuses this with BadMatch if the window is not viewable; that error is also kept for
    // xErrors().
    auto* image = x->symbols->xGetImage (x->display, x->window, 0, 0, (unsigned) area.getWidth(), (unsigned) area.getHeight(),
                                         AllPlanes, ZPixmap);
    if (image == nullptr)
        return fail ("XGetImage gave nothing (the window is not viewable or is gone)");
    // The copy below reads each pixel as one 32-bit word, so other depths are turned away.
    if (image->bits_per_pixel != 32)
    {
        const auto bits = image->bits_per_pixel;
        x->symbols->xDestroyImage (image);
        return fail ("the display has " + juce::String (bits) + " bits a pixel, not 32");
    }
    juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    for (int row = 0; row < area.getHeight(); ++row)
    {
        // Rows are stepped by bytes_per_line, which may include padding beyond the width.
        const auto* line = reinterpret_cast<const juce::uint32*> (image->data + row * image->bytes_per_line);
        // The top byte of a pixel need not hold alpha, so it is forced to opaque: 0x00336699
        // becomes 0xff336699.
        for (int col = 0; col < area.getWidth(); ++col)
            picture.setPixelAt (col, row, juce::Colour (line[col] | 0xff000000u));
    }
    x->symbols->xDestroyImage (image);
    return picture;
}
} // namespace sennwick::testsupport
