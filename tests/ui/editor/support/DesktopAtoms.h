#pragma once

namespace sennwick::testsupport
{
/** Xvfb runs without a window manager, so the window-manager atoms that JUCE only looks up
    (and never creates) are missing, and opening a top-level window fails on a property with
    atom 0. Interning them first lets real windows open as they would on a desktop. Call it
    before the first JUCE GUI initialiser of the process; its connection to the display stays
    open until the process ends. */
void internWindowManagerAtoms();
} // namespace sennwick::testsupport
