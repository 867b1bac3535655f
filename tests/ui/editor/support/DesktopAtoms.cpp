#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/editor/support/DesktopAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sennwick::testsupport
{
void internWindowManagerAtoms()
{
    auto* x11 = juce::X11Symbols::getInstance();
    if (x11 == nullptr || ! x11->loadAllSymbols())
        return;
    auto* display = x11->xOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN" })
        x11->xInternAtom (display, name, False);
    // Held open for the life of the test: Xvfb forgets its atoms when its last client leaves.
    x11->xSync (display, False);
}
} // namespace sennwick::testsupport
