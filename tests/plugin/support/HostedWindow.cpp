#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "plugin/support/HostedWindow.h"

#include <X11/keysym.h>

#include <functional>

namespace sennwick::testsupport
{
struct HostedWindow::Connection
{
    juce::X11Symbols* symbols = nullptr;
    ::Display* display = nullptr;
    ::Window window = 0;
    ::Time time = 1;
    bool buttonDown = false;
    bool movePointer = true;
    XErrorHandler previousHandler = nullptr;
};

namespace
{
// Other test programs share the display, and the plug-in's windows come and go while the tree
// is walked: a window gone between two requests is an error to pass over, not a reason for
// Xlib's default handler to end the program.
int ignoreXError (::Display*, ::XErrorEvent*) { return 0; }
} // namespace

HostedWindow::HostedWindow (bool movePointer) : x (std::make_unique<Connection>())
{
    x->movePointer = movePointer;
    x->symbols = juce::X11Symbols::getInstance();
    if (x->symbols != nullptr && x->symbols->loadAllSymbols())
    {
        x->display = x->symbols->xOpenDisplay (nullptr);
        x->previousHandler = x->symbols->xSetErrorHandler (ignoreXError);
    }
}

HostedWindow::~HostedWindow()
{
    if (x->display != nullptr)
        x->symbols->xCloseDisplay (x->display);
    if (x->symbols != nullptr)
        x->symbols->xSetErrorHandler (x->previousHandler);
}

bool HostedWindow::find (void* topLevelHandle, int width, int height)
{
    if (x->display == nullptr)
        return false;
    x->window = 0;
    const auto top = (::Window) (juce::pointer_sized_uint) topLevelHandle;
    ::XWindowAttributes own {};
    if (x->symbols->xGetWindowAttributes (x->display, top, &own) != 0 && own.width == width && own.height == height)
        x->window = top;
    std::function<void (::Window)> walk = [&] (::Window w)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->symbols->xQueryTree (x->display, w, &root, &parent, &children, &count) == 0)
            return;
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

juce::Rectangle<int> HostedWindow::bounds() const
{
    ::XWindowAttributes attributes {};
    if (x->window == 0 || x->symbols->xGetWindowAttributes (x->display, x->window, &attributes) == 0)
        return {};
    return { 0, 0, attributes.width, attributes.height };
}

namespace
{
void sendPointer (HostedWindow::Connection& x, int type, juce::Point<int> at)
{
    if (x.window == 0)
        return;
    ::Window child = 0;
    int rootX = 0, rootY = 0;
    const auto root = x.symbols->xDefaultRootWindow (x.display);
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
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
    }
    x.symbols->xSendEvent (x.display, x.window, True, mask, &event);
    x.symbols->xFlush (x.display);
}
} // namespace

void HostedWindow::press (juce::Point<int> at)
{
    sendPointer (*x, MotionNotify, at);
    x->buttonDown = true;
    sendPointer (*x, ButtonPress, at);
}

void HostedWindow::dragTo (juce::Point<int> at)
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

juce::Image HostedWindow::capture() const
{
    const auto area = bounds();
    if (area.isEmpty())
        return {};
    auto* image = x->symbols->xGetImage (x->display, x->window, 0, 0, (unsigned) area.getWidth(), (unsigned) area.getHeight(),
                                         AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    if (image->bits_per_pixel == 32)
    {
        for (int row = 0; row < area.getHeight(); ++row)
        {
            const auto* line = reinterpret_cast<const juce::uint32*> (image->data + row * image->bytes_per_line);
            for (int col = 0; col < area.getWidth(); ++col)
                picture.setPixelAt (col, row, juce::Colour (line[col] | 0xff000000u));
        }
    }
    x->symbols->xDestroyImage (image);
    return picture;
}
} // namespace sennwick::testsupport
