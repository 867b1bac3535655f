// The program's entry: the application object, its one window, and an orderly end.
#include "standalone/MainWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sennwick::standalone
{
class StageApp : public juce::JUCEApplication
{
public:
    StageApp() = default;
    ~StageApp() override { mainWindow.reset(); }

    const juce::String getApplicationName() override { return "Sennwick"; }
    const juce::String getApplicationVersion() override { return SENNWICK_VERSION_TEXT; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        mainWindow = createMainWindow();
        postStartupMessage (*mainWindow);
    }

    // The window goes first and the player with it, which detaches its audio callback before
    // the stems and the device close.
    void shutdown() override { mainWindow.reset(); }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<MainWindow> mainWindow;
};
} // namespace sennwick::standalone

START_JUCE_APPLICATION (sennwick::standalone::StageApp)
