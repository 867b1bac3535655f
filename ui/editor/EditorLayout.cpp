/*
 * Derives the editor's rectangles mainly from its width, reads the undo and redo keys, and decides
 * when the isolation check is due. No state is shared, so each result depends on the arguments
 * alone.
 */
#include "ui/editor/EditorLayout.h"

#include <cmath>

namespace sennwick::ui
{
EditorLayout editorLayout (int width, int height, bool drawerOpen)
{
    const float s = (float) width / (float) editorSize::designWidth;
    const auto r = [s] (float v) { return (int) std::nearbyint (v * s); };
    const int top = (int) std::nearbyint ((double) width * 56.0 / (double) editorSize::designWidth);

    EditorLayout layout;
    // At width 1440 the stage starts at 56 while the header is 78 tall, so the two overlap by 22.
    layout.stage = { 0, top, width, juce::jmax (0, height - top) };
    layout.header = { 0, 0, width, r (78.0f) };
    // A 336 x 640 card inside a 28-unit margin.
    layout.rail = { width - r (28.0f) - r (336.0f) - r (16.0f), top + r (16.0f) - r (28.0f), r (392.0f), r (696.0f) };
    // The drawer's panel lies inside a 24-unit margin on every side.
    const int o = drawerOpen ? r (196.0f) : r (32.0f);
    // Open at width 1440, the panel takes 1440 - 3 * 16 - 336 = 1056, and the two margins of 24
    // make the component 1104 wide.
    const int drawerWidth = drawerOpen ? 2 * r (24.0f) + width - 3 * r (16.0f) - r (336.0f) : r (176.0f) + 2 * r (24.0f);
    layout.drawer = { r (16.0f) - r (24.0f), height - o - r (24.0f) - r (16.0f), drawerWidth, o + 2 * r (24.0f) };
    return layout;
}

EditorKey editorKeyAction (const juce::KeyPress& key)
{
    if (! key.getModifiers().isCommandDown())
        return EditorKey::none;
    const auto c = key.getKeyCode();
    if (c == 'Z' || c == 'z')
        return key.getModifiers().isShiftDown() ? EditorKey::redo : EditorKey::undo;
    if (c == 'Y' || c == 'y')
        return EditorKey::redo;
    return EditorKey::none;
}

bool isolationCheckDue (double lastCheck, double now) noexcept
{
    return lastCheck < 0.0 || now - lastCheck >= 0.5 || now < lastCheck;
}
} // namespace sennwick::ui
