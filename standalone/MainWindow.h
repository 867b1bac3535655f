#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace sennwick::standalone
{
/** The player's height for a width: the stage (0.625 of the width) and the strip (56 design
    units of width / 1440). 956 for 1440. */
int playerHeightForWidth (int width);

/** The program's one window; its whole content is the player. Closing it ends the program. */
class MainWindow : public juce::DocumentWindow
{
public:
    static constexpr int kMinWidth = 1152, kMinHeight = 765, kMaxWidth = 2560, kMaxHeight = 1700;

    MainWindow();
    void closeButtonPressed() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

/** The window with a new player, sized, limited to the fixed aspect ratio, centred and
    shown, as the program starts it. */
std::unique_ptr<MainWindow> createMainWindow();

/** Queues the opening of the demo song behind start-up, so it begins once the window is up;
    nothing happens when the window's player is gone by then. */
void postStartupMessage (MainWindow& window);
} // namespace sennwick::standalone
