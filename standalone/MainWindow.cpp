/*
 * Builds the program's window around the player and, once start-up is over, has a queued message
 * open the demo song.
 */
#include "standalone/MainWindow.h"

#include "standalone/PlayerComponent.h"

namespace sennwick::standalone
{
namespace
{
// The SafePointer turns null when the component is deleted, so a message delivered late finds no
// player.
class StartupMessage : public juce::CallbackMessage
{
public:
    explicit StartupMessage (juce::Component* content) : player (content) {}

    void messageCallback() override
    {
        if (auto* p = dynamic_cast<PlayerComponent*> (player.getComponent()))
            p->openDemoSong();
    }

private:
    juce::Component::SafePointer<juce::Component> player;
};
} // namespace

int playerHeightForWidth (int width)
{
    const auto w = (float) width;
    // For 1440 this is 56 + 900 = 956.
    return juce::roundToInt (w * 56.0f / 1440.0f + w * 10.0f * 0.0625f);
}

MainWindow::MainWindow() : juce::DocumentWindow ("Sennwick", juce::Colour (0xff06070au), juce::DocumentWindow::allButtons, true)
{
}

void MainWindow::closeButtonPressed()
{
    // Asks the application to quit, which leaves the window's destruction to its owner.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

std::unique_ptr<MainWindow> createMainWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->setUsingNativeTitleBar (true);
    // The window takes ownership of the player and, through the true, takes its size from it.
    window->setContentOwned (new PlayerComponent(), true);
    window->setResizable (true, false);
    window->setResizeLimits (MainWindow::kMinWidth, MainWindow::kMinHeight, MainWindow::kMaxWidth, MainWindow::kMaxHeight);
    if (auto* constrainer = window->getConstrainer())
    {
        // Derived from the same height formula, so resizing keeps stage and strip in proportion.
        const double ratio = PlayerComponent::kStartWidth / (double) playerHeightForWidth (PlayerComponent::kStartWidth);
        constrainer->setFixedAspectRatio (ratio > 0 ? ratio : 0.0);
    }
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    return window;
}

// The message queue owns the posted message and deletes it after delivery.
void postStartupMessage (MainWindow& window)
{
    (new StartupMessage (window.getContentComponent()))->post();
}
} // namespace sennwick::standalone
