#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The editor's layout, keys and isolation check times as plain functions, so each is checked
// without a window.
namespace sennwick::ui
{
/** The design the editor is laid out in, and how far a host may resize it. */
namespace editorSize
{
inline constexpr int designWidth = 1440, designHeight = 900;
inline constexpr int minWidth = 1152, minHeight = 720, maxWidth = 2560, maxHeight = 1600;
inline constexpr double aspect = 1.6;
} // namespace editorSize

/** Where the editor's panels go at a size. */
struct EditorLayout
{
    juce::Rectangle<int> stage, header, rail, drawer;
};

/** The 1440 x 900 design scaled to width W (s = W / 1440; rectangles rounded to the nearest
    integer, halves to even): the stage below the top band, the header over its top, the rail
    card at the right, the drawer at the bottom left, open or folded. */
EditorLayout editorLayout (int width, int height, bool drawerOpen);

/** What an editor key does: Ctrl+Z undo, Ctrl+Shift+Z and Ctrl+Y redo; nothing else. */
enum class EditorKey
{
    none,
    undo,
    redo
};
EditorKey editorKeyAction (const juce::KeyPress& key);

/** The isolation text is asked for on the first frame, then every half second, and again at
    once when the clock goes back. */
bool isolationCheckDue (double lastCheck, double now) noexcept;
} // namespace sennwick::ui
