#pragma once
#include "standalone/StemSession.h"
#include "standalone/TransportStrip.h"
#include "ui/editor/WindowKeys.h"
#include "ui/stage/art/StageAssets.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace sennwick::standalone
{
/** The whole content of the player's window: the audio device, the stem session and the
    transport strip, and above the strip either the empty stage (room art, brand mark, "Drop a
    folder of stems", an open button) or the editor of the first stem's processor as the stage
    of every stem. Takes dropped folders and stem files, the folder dialog, the demo song and
    the export. Message thread, except the device callback. */
class PlayerComponent : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        private juce::ChangeListener
{
public:
    /** Runs the session from the audio device's thread. A device error is handed to the
        message thread through trouble (when given), which then looks at the device again. */
    class Callback : public juce::AudioIODeviceCallback
    {
    public:
        explicit Callback (StemSession& s, juce::AsyncUpdater* t = nullptr) : session (s), trouble (t) {}

        void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                               int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context) override;
        void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
        void audioDeviceStopped() override;
        void audioDeviceError (const juce::String& message) override;

    private:
        StemSession& session;
        juce::AsyncUpdater* trouble;
    };

    /** Keeps the device's thread away from the session while it lives, so that its stems can be
        replaced or rendered offline: the callback is detached when the first hold begins and
        attached again when the last one ends, whichever way its scope is left. Message thread. */
    class CallbackHold
    {
    public:
        explicit CallbackHold (PlayerComponent& player);
        ~CallbackHold();

    private:
        PlayerComponent& player;

        JUCE_DECLARE_NON_COPYABLE (CallbackHold)
    };

    static constexpr float kDesignWidth = 1440.0f;
    static constexpr int kStartWidth = 1440, kStartHeight = 956;

    /** An empty factory means makeStandaloneProcessor. */
    explicit PlayerComponent (ProcessorFactory factory = {});
    ~PlayerComponent() override;

    /** Opens the demo song after a short delay (so "Opening the demo song" is seen), when it
        is found. The callback is held from now until the song is loaded or another load takes
        its place. */
    void openDemoSong();
    /** The dialog "Open a folder of stems". */
    void chooseFolder();
    /** Replaces the stems with files (one folder, or stem files) while the callback is held,
        places them and shows their stage. Reports a failure in a message box. */
    void loadStems (const juce::Array<juce::File>& files, const juce::String& title, bool isDemo);
    /** The dialog "Export the mix" (nothing without stems). */
    void exportClicked();
    /** The dialog's answer: the file with the extension wav; asks before an existing file
        is replaced, then exports. An empty file does nothing. */
    void runExport (const juce::File& chosen);
    /** Writes the mix into target while the callback is held; reports a failure. */
    bool exportTo (const juce::File& target);

    /** The stage area's height for a width: 0.625 of it, rounded. */
    static int stageHeightForWidth (int width);
    /** The open button of the empty stage. */
    juce::Rectangle<float> openButtonBounds() const;

    StemSession& getSession() noexcept { return session; }
    TransportStrip& getStrip() noexcept { return strip; }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    Callback& getCallback() noexcept { return callback; }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    juce::AlertWindow* getQuestion() const noexcept { return question.get(); }
    bool isOpening() const noexcept { return opening; }
    bool isDropHovering() const noexcept { return dropHover; }
    const juce::String& getStatusText() const noexcept { return statusText; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    /** Runs a function on the message thread after any thread asked for it. */
    class MessageThreadCall : public juce::AsyncUpdater
    {
    public:
        explicit MessageThreadCall (std::function<void()> f) : function (std::move (f)) {}
        ~MessageThreadCall() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { function(); }

    private:
        std::function<void()> function;
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** The start and the end of one CallbackHold. */
    void holdCallback();
    void releaseCallback();
    /** The one change of the stems: with the callback held and the editor gone, the session
        loads files and places them. Returns the stems loaded; a failure is in statusText. */
    int replaceStems (const juce::Array<juce::File>& files, bool isDemo);
    /** Deletes the embedded editor, telling its processor first as JUCE's wrappers do. */
    void deleteEditor();
    /** Whether an output device is running; without one the strip says so and the song stops. */
    void noteDevice();
    void confirmOpenDemo();
    void loadDemoSong();
    void folderChosen (const juce::File& result);
    /** An owned question box; replacing it closes the one still open. */
    void ask (const juce::String& title, const juce::String& message, const juce::String& yes, std::function<void()> onYes);
    double deviceRate();
    float unit() const { return (float) getWidth() / kDesignWidth; }

    juce::AudioDeviceManager deviceManager;
    StemSession session;
    MessageThreadCall deviceTrouble { [this] { noteDevice(); } };
    Callback callback;
    TransportStrip strip;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<ui::StageAssets> stageAssets;
    bool dropHover = false;
    bool opening = false;
    std::int32_t generation = 0;
    int callbackHolds = 0;
    // The hold of a demo song waiting to open: ended by the load that follows it, whichever.
    std::optional<CallbackHold> openingHold;
    juce::String statusText;
    std::unique_ptr<juce::AlertWindow> question;
    // Space, Ctrl-O and Ctrl-D from wherever in the window, also before anything was clicked.
    ui::WindowKeys keys { *this, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayerComponent)
};
} // namespace sennwick::standalone
