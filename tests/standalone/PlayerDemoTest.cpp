// The program as a person meets it: the window starts, opens the demo song, plays and exports;
// and the demo song's folder going away while it is being opened.
#include "platform/support/ScopedVariable.h"
#include "plugin/support/HostedWindow.h"
#include "standalone/MainWindow.h"
#include "standalone/PlayerComponent.h"
#include "support/DummyDevice.h"
#include "support/StemTestKit.h"
#include "ui/editor/support/DesktopAtoms.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/HeaderLayout.h"
#include "ui/editor/SennwickAudioProcessorEditor.h"
#include "ui/editor/support/Shots.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>

using namespace sennwick;
using namespace sennwick::standalone;
using namespace sennwick::standalone::testkit;
using sennwick::testsupport::ScopedVariable;

namespace
{
// Before the first GUI initialiser of the process: Xvfb has no window manager.
const bool atomsInterned = (sennwick::testsupport::internWindowManagerAtoms(), true);

/** Runs the message loop until done, for at most limitMs; false when it never came. */
[[nodiscard]] bool runLoopUntil (const std::function<bool()>& done, int limitMs = 20000)
{
    // The deadline bounds the whole wait, not one pass. A callback that runs long can overshoot
    // it, because the time is read between the slices of 10 ms.
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    // The condition is asked before the clock, so one that already holds returns without
    // dispatching a message. Conditions here are polled between slices and should be cheap and
    // free of side effects.
    while (! done() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Asked once more after the loop, so a condition that came true during the last slice still
    // counts although the time is up.
    return done();
}

// The parameter's value in its own units, not normalised to 0..1, which is why a room choice can
// be compared with 4.0. The id must exist: the pointer looked up is dereferenced unchecked.
float plainValue (SennwickAudioProcessor& processor, const char* id)
{
    return processor.parameters().getRawParameterValue (id)->load();
}

/** A stem processor that counts its preparations: every start of the player's callback
    prepares each stem. */
class CountingProcessor : public SennwickAudioProcessor
{
public:
    // Keeps a reference, so the counter must outlive every processor made with it; the test using
    // it declares the counter before the player.
    explicit CountingProcessor (std::atomic<int>& count) : preparations (count) {}

    void prepareToPlay (double sampleRate, int blockSize) override
    {
        // Counted before the base class prepares, so the count has already risen while that work
        // is still running.
        ++preparations;
        SennwickAudioProcessor::prepareToPlay (sampleRate, blockSize);
    }

private:
    std::atomic<int>& preparations;
};

/** The player's output is the dummy device, open and running. */
void playThroughTheDummyDevice (PlayerComponent& player)
{
    // The type must be registered before it is chosen, since the manager finds it by its name
    // among the types it knows. The cast then proves that the dummy was opened and not some other
    // device left current.
    auto& devices = player.getDeviceManager();
    devices.addAudioDeviceType (std::make_unique<DummyDeviceType>());
    devices.setCurrentAudioDeviceType ("Dummy", true);
    ASSERT_NE (dynamic_cast<DummyDevice*> (devices.getCurrentAudioDevice()), nullptr);
}

/** The demo song copied into a folder of its own, named by SENNWICK_DEMO_SESSION; the data and
    home folders point into the scratch folder, so no installed copy is found instead. */
class PlayerDemoTest : public SessionTest
{
protected:
    PlayerDemoTest()
    {
        // The body runs after the member initialisers, so the variables already name this folder
        // when it is created and filled. The tests delete the copy, which leaves the source tree's
        // song alone.
        demo.createDirectory();
        for (const auto& f : juce::File (SENNWICK_DEMO_DIR).findChildFiles (juce::File::findFiles, false, "*.flac"))
            f.copyFileTo (demo.getChildFile (f.getFileName()));
    }

    // Declared first because the members below build their paths from it. Members are destroyed in
    // reverse order, so the variables go before the folder they point into.
    ScratchFolder folder;
    juce::File demo = folder / "Call Back";
    ScopedVariable demoVariable { "SENNWICK_DEMO_SESSION", demo.getFullPathName().toStdString() };
    ScopedVariable data { "XDG_DATA_HOME", (folder / "data").getFullPathName().toStdString() };
    ScopedVariable home { "HOME", (folder / "home").getFullPathName().toStdString() };
    // The room art of the source tree, so the stage is drawn as the installed program draws it.
    ScopedVariable art { "SENNWICK_STAGE_ASSETS", shippedArt() };

    // Gives no value, rather than the path of a folder without art, when the first room's camera
    // file is missing.
    static std::optional<std::string> shippedArt()
    {
        const auto stage = juce::File (SENNWICK_DEMO_DIR).getSiblingFile ("stage");
        if (! stage.getChildFile ("room0/cameras.json").existsAsFile())
            return std::nullopt;
        return stage.getFullPathName().toStdString();
    }
};
} // namespace

TEST_F (PlayerDemoTest, TheProgramOpensTheDemoSongPlaysItAndExportsWhatItPlays)
{
    auto window = createMainWindow();
    // The tests reach the player through the window's content; the cast gives null if the window
    // holds anything else, hence the check before its first use.
    auto* player = dynamic_cast<PlayerComponent*> (window->getContentComponent());
    ASSERT_NE (player, nullptr);
    EXPECT_EQ (player->getBounds().getWidth(), 1440);
    EXPECT_EQ (player->getBounds().getHeight(), 956);
    ASSERT_NE (window->getConstrainer(), nullptr);
    // The ratio is about 1.506. At that shape the smallest width, 1152, is 80% of 1440 and goes
    // with a height of about 765, while the largest height, 1700, goes with a width of about 2561.
    EXPECT_NEAR (window->getConstrainer()->getFixedAspectRatio(), 1440.0 / 956.0, 1e-9);
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 1152);
    EXPECT_EQ (window->getConstrainer()->getMaximumHeight(), 1700);

    // Nothing opens until the message loop runs. The two waits follow the order of events: first
    // the passing state of opening, then the editor that marks its end. The second is an assertion
    // because the checks after it need the loaded stems.
    postStartupMessage (*window);
    EXPECT_TRUE (runLoopUntil ([&] { return player->isOpening(); })) << "the stage says the demo is opening first";
    ASSERT_TRUE (runLoopUntil ([&] { return player->getEditor() != nullptr; })) << "the demo song opened with its stage";

    auto& session = player->getSession();
    ASSERT_EQ (session.getStems().size(), 4u);
    EXPECT_TRUE (session.holdsDemoSong());
    EXPECT_EQ (player->getStrip().stems(), 4);
    EXPECT_EQ (player->getStrip().title(), "Call Back");
    for (const auto& stem : session.getStems())
        EXPECT_EQ (plainValue (*stem->processor, "room"), 4.0f) << stem->name;
    // The editor on screen belongs to the first stem's processor, although all four stems share
    // the stage.
    EXPECT_EQ (session.getStems().front()->processor->getActiveEditor(), player->getEditor());

    // Play a second through a device that throws the sound away, as a machine without a
    // sound card would need; the strip stops saying there is no device.
    auto& devices = player->getDeviceManager();
    devices.addAudioDeviceType (std::make_unique<DummyDeviceType>());
    devices.setCurrentAudioDeviceType ("Dummy", true);
    auto* device = dynamic_cast<DummyDevice*> (devices.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    // The strip learns of the device while messages are dispatched, so this is waited for instead
    // of read at once.
    EXPECT_TRUE (runLoopUntil ([&] { return ! player->getStrip().isDeviceMissing(); })) << "the strip sees the device";
    EXPECT_EQ (session.getBlockSize(), DummyDevice::kBlock) << "the device's start prepared the session";
    player->getStrip().togglePlay();
    ASSERT_TRUE (session.getTransport().isPlaying());
    EXPECT_TRUE (runLoopUntil ([&] { return session.getTransport().position() > 48000; }, 10000)) << "a second of the song plays";
    // The transport could advance over silence; the peak at the device shows that sound came out
    // of the callback.
    EXPECT_GT (device->peak.load(), 0.001f);
    EXPECT_GT (session.getTransport().position(), 47000);
    window->repaint();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    testsupport::drawOffScreen (*player, juce::Colour (0xff06070au), "player-demo.png");

    // The export is asked for an .mp3 name below, yet the file looked for ends in .wav: the
    // extension is replaced. The file is checked without running the message loop, so runExport
    // must have finished writing when it returns.
    const auto mix = folder / "Call Back mix.wav";
    player->runExport (folder / "Call Back mix.mp3");
    ASSERT_TRUE (mix.existsAsFile());
    // The offline render runs with the device kept away from the session, as the export does.
    const auto offline = [&] {
        // The returned buffer is built before the hold is destroyed, so the entire render happens
        // under it. The lambda's end then lets the callback go before the comparison starts.
        const PlayerComponent::CallbackHold hold (*player);
        return session.renderOffline (session.getLength());
    }();

    // The offline render in 24-bit WAV words, as the export writes them.
    juce::MemoryBlock expectedBytes;
    {
        // This block's end matters: destroying the writer completes the WAV header and closes its
        // stream, and only then are the expected bytes ready to be read back.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (expectedBytes, false), session.getSampleRate(), 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (offline, 0, offline.getNumSamples()));
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> written (wav.createReaderFor (mix.createInputStream().release(), true));
    // The memory stream reads the block in place (the false), so expectedBytes has to outlive this
    // reader; being declared earlier, it does.
    std::unique_ptr<juce::AudioFormatReader> expected (
        wav.createReaderFor (new juce::MemoryInputStream (expectedBytes, false), true));
    ASSERT_NE (written, nullptr);
    ASSERT_NE (expected, nullptr);
    ASSERT_EQ (written->lengthInSamples, session.getLength());
    ASSERT_EQ (written->numChannels, 2u);
    const int n = (int) session.getLength();
    // Integer buffers keep the stored sample words as they are, so the comparison is exact and
    // needs no tolerance for conversion to float.
    juce::AudioBuffer<int> a (2, n), b (2, n);
    written->read (a.getArrayOfWritePointers(), 2, 0, n, false);
    expected->read (b.getArrayOfWritePointers(), 2, 0, n, false);
    // Each unequal pair adds one, so a failure reports how many samples differ over both channels
    // instead of stopping at the first.
    int differing = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            differing += a.getSample (c, i) != b.getSample (c, i);
    EXPECT_EQ (differing, 0);
    // Two silent files would also compare equal; this makes sure there was sound to compare.
    EXPECT_GT (offline.getMagnitude (0, n), 0.01f);

    // Closing the window destroys the player too, so player, session, devices and device must not
    // be used from here on. The exported file has to survive it.
    window.reset();
    EXPECT_TRUE (mix.existsAsFile());
}

TEST_F (PlayerDemoTest, ADemoFolderThatVanishesWhileOpeningLeavesACleanEmptyStage)
{
    PlayerComponent player;
    const auto mine = folder / "mine.wav";
    writeTone (mine, 48000, 2, 4800);
    player.loadStems ({ mine }, "Mine", false);
    ASSERT_EQ (player.getSession().getStems().size(), 1u);

    // The call closes the old editor at once but leaves the load to a later message. No messages
    // are dispatched before the folder is deleted, so the load is certain to find it gone.
    player.openDemoSong();
    ASSERT_TRUE (player.isOpening());
    EXPECT_EQ (player.getEditor(), nullptr);
    demo.deleteRecursively();
    EXPECT_TRUE (runLoopUntil ([&] { return ! player.isOpening(); })) << "the opening ends";

    EXPECT_FALSE (player.isOpening());
    // The user's own stem, loaded above, is gone as well: a failed opening empties the session and
    // does not bring back what was there before.
    EXPECT_TRUE (player.getSession().getStems().empty()) << "no stems left without sound or stage";
    EXPECT_EQ (player.getEditor(), nullptr);
    EXPECT_EQ (player.getStrip().stems(), 0);
    EXPECT_EQ (player.getStrip().titleText(), "No stems yet");
    // With no stems the player leaves Shift-Space unhandled, which is what a false result tells
    // the caller.
    EXPECT_FALSE (player.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
}

TEST_F (PlayerDemoTest, TheOpenDemoSongsFolderVanishingOnCtrlDLeavesACleanEmptyStage)
{
    PlayerComponent player;
    auto& devices = player.getDeviceManager();
    devices.addAudioDeviceType (std::make_unique<DummyDeviceType>());
    devices.setCurrentAudioDeviceType ("Dummy", true);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    player.openDemoSong();
    // Both conditions are needed: the song must be held and the opening over, so that the Ctrl-D
    // below starts a new opening.
    ASSERT_TRUE (runLoopUntil ([&] { return player.getSession().holdsDemoSong() && ! player.isOpening(); }, 5000))
        << "the demo song opens";
    ASSERT_TRUE (player.getSession().holdsDemoSong());

    // While the demo song waits to open the callback is held: a session prepared for blocks of
    // one is prepared for the device's blocks only when the callback starts again.
    EXPECT_TRUE (player.keyPressed (juce::KeyPress ('d', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_TRUE (player.isOpening());
    // The block size of one serves as a marker. It stays while the callback is held, and the final
    // check sees it replaced by the device's own size, even though the load failed and left no
    // stems.
    player.getSession().prepare (DummyDevice::kRate, 1);
    demo.deleteRecursively();
    EXPECT_TRUE (runLoopUntil ([&] { return ! player.isOpening(); })) << "the opening ends";

    EXPECT_FALSE (player.isOpening());
    EXPECT_TRUE (player.getSession().getStems().empty());
    EXPECT_FALSE (player.getSession().holdsDemoSong());
    EXPECT_EQ (player.getEditor(), nullptr);
    EXPECT_EQ (player.getStrip().titleText(), "No stems yet");
    EXPECT_EQ (player.getSession().getBlockSize(), DummyDevice::kBlock) << "the audio callback is attached again";
}

TEST_F (PlayerDemoTest, TwoOpeningsWithinTheDelayLoadOnceAndADropCancelsThem)
{
    PlayerComponent player;
    // No messages run between the two calls, so both fall within the same delay.
    player.openDemoSong();
    player.openDemoSong();
    ASSERT_TRUE (runLoopUntil ([&] { return ! player.isOpening(); }, 5000)) << "the demo song opens";
    ASSERT_EQ (player.getSession().getStems().size(), 4u);
    // Kept for comparing addresses. A second load would build new stems, and the loop below gives
    // it 100 ms to do so.
    const auto first = player.getSession().getStems().front().get();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (player.getSession().getStems().front().get(), first) << "the second opening was dropped";

    const auto mine = folder / "mine.wav";
    writeTone (mine, 48000, 2, 4800);
    // The drop comes before the opening's delay can run out. The loop then runs for 150 ms, in
    // which a delay still alive would replace the one dropped stem by the demo's four.
    player.openDemoSong();
    player.filesDropped ({ mine.getFullPathName() }, 0, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    ASSERT_EQ (player.getSession().getStems().size(), 1u);
    EXPECT_EQ (player.getSession().getStems().front()->name, "mine");
}

TEST_F (PlayerDemoTest, AnOpeningHoldsTheCallbackUntilTheLoadThatEndsIt)
{
    PlayerComponent player;
    // The device has to run before the stems are loaded, so that there is a callback for the
    // opening to hold.
    playThroughTheDummyDevice (player);
    const auto mine = folder / "mine.wav";
    writeTone (mine, 48000, 2, 4800);
    player.loadStems ({ mine }, "Mine", false);
    // A borrowed pointer. It is still good after openDemoSong, which keeps the stems until the
    // load, but must not be used once the drop has loaded stems anew.
    auto* processor = player.getSession().getStems().front()->processor.get();
    ASSERT_NE (player.getEditor(), nullptr);

    player.openDemoSong();
    ASSERT_TRUE (player.isOpening());
    EXPECT_EQ (processor->getActiveEditor(), nullptr) << "the processor was told its editor went";
    // Held: prepared for blocks of one, the session stays so until the callback starts again.
    player.getSession().prepare (DummyDevice::kRate, 1);
    // Letting go and holding again here would restart the callback and turn the block size from 1
    // to the device's. A hold taken twice would show later, when the drop's load released one and
    // the size stayed at 1.
    player.openDemoSong();
    EXPECT_EQ (player.getSession().getBlockSize(), 1) << "a second opening within the delay keeps the first one's hold";

    player.filesDropped ({ mine.getFullPathName() }, 0, 0);
    EXPECT_FALSE (player.isOpening());
    EXPECT_EQ (player.getSession().getBlockSize(), DummyDevice::kBlock) << "the drop's load ended the hold";
    // Time for both openings' delays to pass, so the checks after it see what they do once the
    // drop has cancelled them.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    ASSERT_EQ (player.getSession().getStems().size(), 1u) << "the openings' delays ran out with nothing to do";
    EXPECT_EQ (player.getSession().getBlockSize(), DummyDevice::kBlock);

    // The export's hold ends too: the session is prepared for the device again, not the export.
    EXPECT_TRUE (player.exportTo (folder / "mix.wav"));
    EXPECT_EQ (player.getSession().getBlockSize(), DummyDevice::kBlock);
}

TEST_F (PlayerDemoTest, APlayerClosedWhileTheDemoSongWaitsDoesNotStartItsCallbackAgain)
{
    std::atomic<int> preparations { 0 };
    auto player = std::make_unique<PlayerComponent> ([&] {
        // The wrapper type is picked up by the next processor constructed, so it is set just
        // before and put back just after; otherwise it would carry over to processors made
        // elsewhere.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        auto p = std::make_unique<CountingProcessor> (preparations);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    });
    playThroughTheDummyDevice (*player);
    const auto mine = folder / "mine.wav";
    writeTone (mine, 48000, 2, 4800);
    player->loadStems ({ mine }, "Mine", false);
    // Proves that the counter moves at all; without this, the unchanged count at the end would
    // mean nothing.
    EXPECT_GT (preparations.load(), 0) << "the load's end started the callback";

    player->openDemoSong();
    ASSERT_TRUE (player->isOpening());
    // Read after the opening has taken its hold, so any later rise could come only from a start
    // during the player's destruction.
    const auto before = preparations.load();
    player.reset();
    EXPECT_EQ (preparations.load(), before) << "the closing player let go of the opening's hold without a start";
    // The player is gone but its delayed opening may still be due. Running the loop gives such a
    // message the chance to arrive and do its harm inside this test.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
}

TEST_F (PlayerDemoTest, CtrlDAsksBeforeTheUsersStemsCloseAndNotWhenTheDemoIsOpen)
{
    PlayerComponent player;
    const auto mine = folder / "mine.wav";
    writeTone (mine, 48000, 2, 4800);
    player.loadStems ({ mine }, "Mine", false);
    const juce::KeyPress ctrlD ('d', juce::ModifierKeys::commandModifier, 0);

    EXPECT_TRUE (player.keyPressed (ctrlD));
    ASSERT_NE (player.getQuestion(), nullptr);
    EXPECT_EQ (player.getQuestion()->getName(), "Open the demo song?");
    // The click is posted as a message, not carried out in the call, so the loop must run before
    // its result can be checked.
    player.getQuestion()->triggerButtonClick ("Cancel");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    ASSERT_EQ (player.getSession().getStems().size(), 1u) << "Cancel keeps the user's stems";
    EXPECT_FALSE (player.isOpening());

    EXPECT_TRUE (player.keyPressed (ctrlD));
    ASSERT_NE (player.getQuestion(), nullptr);
    player.getQuestion()->triggerButtonClick ("Open the demo");
    ASSERT_TRUE (runLoopUntil ([&] { return player.getSession().holdsDemoSong(); }, 5000)) << "the demo song opens";
    ASSERT_TRUE (player.getSession().holdsDemoSong());

    // The same key now goes straight to opening, since the stems that would close are the demo's
    // own. The question is checked before any message is dispatched.
    EXPECT_TRUE (player.keyPressed (ctrlD));
    EXPECT_EQ (player.getQuestion(), nullptr) << "the demo song reopens without a question";
    EXPECT_TRUE (player.isOpening());
    EXPECT_TRUE (runLoopUntil ([&] { return ! player.isOpening(); }, 5000)) << "the demo song opens again";
    EXPECT_EQ (player.getSession().getStems().size(), 4u);
}

TEST_F (PlayerDemoTest, EveryKeyWorksInTheWindowFromTheStartAndAfterAClickOnAnyControl)
{
    // The startup message is not posted here, so the demo song does not open by itself and the
    // stems loaded below stay.
    auto window = createMainWindow();
    auto* player = dynamic_cast<PlayerComponent*> (window->getContentComponent());
    ASSERT_NE (player, nullptr);
    // Two stems of the user's own: Tab has somewhere to go, and Ctrl-D asks before they close.
    const auto a = folder / "a.wav", b = folder / "b.wav";
    // 960000 samples against the 4800 of the other tests: the end of the song stays far from the
    // checks on whether it is playing.
    writeTone (a, 48000, 2, 48000 * 20);
    writeTone (b, 48000, 2, 48000 * 20);
    player->loadStems ({ a, b }, "Mine", false);
    auto* editor = dynamic_cast<ui::SennwickAudioProcessorEditor*> (player->getEditor());
    ASSERT_NE (editor, nullptr);
    auto& view = editor->getStageView();
    auto& model = editor->getModel();
    auto& session = player->getSession();
    ASSERT_TRUE (runLoopUntil ([&] { return window->isShowing() && view.selection().size() == 1 && model.getSources().size() == 2; }, 5000))
        << "the window shows both stems' sources, one of them selected";
    ASSERT_EQ (view.selection().size(), 1u) << "the own source is selected";

    // Events as a display delivers them to the player's window, the pointer left where it is.
    testsupport::HostedWindow display (false);
    // The window is found by its native handle at its starting size. The click positions below are
    // given for that size, so a change to either must be made to both.
    ASSERT_TRUE (display.find (window->getWindowHandle(), 1440, 956));
    // Waits for what was sent to act, with the display's steady traffic stood in for.
    const auto waitFor = [&] (const std::function<bool()>& done)
    {
        // At most 300 ticks of 10 ms, about three seconds. A wake goes out on every fifth tick,
        // first at tick 4, so up to 60 in a full wait.
        for (int tick = 0; ! done() && tick < 300; ++tick)
        {
            if (tick % 5 == 4)
                display.wake();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return done();
    };
    // The condition compares with the state before the key, so callers must read the old value
    // before calling.
    const auto expectKey = [&] (unsigned long symbol, bool control, const std::function<bool()>& done, const char* what)
    {
        display.key (symbol, control);
        EXPECT_TRUE (waitFor (done)) << what;
    };
    // Needs a selected source that the model can find; both results are used unchecked.
    const auto selectedX = [&] { return model.findSource (view.selection().front())->x; };
    const auto space = [&] (const char* after)
    {
        // Space toggles, so the test compares with the state before the press instead of expecting
        // playing or stopped. Callers press it twice to leave the transport as they found it.
        const bool was = session.getTransport().isPlaying();
        expectKey (XK_space, false, [&] { return session.getTransport().isPlaying() != was; }, after);
    };
    const auto p = [&] (const char* after)
    {
        const auto was = view.viewKind();
        expectKey (XK_p, false, [&] { return view.viewKind() != was; }, after);
    };

    // Before anything was clicked.
    space ("Space plays as soon as the window shows");
    space ("and stops");
    p ("P switches to PLAN as soon as the window shows");
    p ("and back to STAGE");
    const auto first = view.selection().front();
    // The selection is checked for being empty first, since it may be so for a moment while it
    // changes.
    expectKey (XK_Tab, false, [&] { return ! view.selection().empty() && view.selection().front() != first; },
               "Tab selects the next source");
    // Read after Tab, so it belongs to the newly selected source. The undo check below is an exact
    // comparison: the old position must come back as it was, not nearly.
    const auto x = selectedX();
    expectKey (XK_Right, false, [&] { return selectedX() > x; }, "the right arrow moves the selected source");
    expectKey (XK_z, true, [&] { return selectedX() == x; }, "Ctrl-Z undoes the move");

    // After a click on each kind of control, the keys still reach the stage and the player.
    const auto layout = ui::editorLayout (1440, 900, false);
    // Waits a fixed 50 ms because some clicks change nothing that could be polled, such as one on
    // STAGE while STAGE is showing. Callers check the effect where there is one.
    const auto click = [&] (juce::Point<int> at)
    {
        display.click (at);
        display.wake();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    };
    ASSERT_EQ (view.viewKind(), ui::STAGE);
    click (ui::header::kZones[(size_t) ui::header::zone::stage].area.getCentre().toInt());
    p ("P after a click on the header's STAGE key");
    // P has just switched to PLAN, so this click has a visible effect: it brings STAGE back.
    click (ui::header::kZones[(size_t) ui::header::zone::stage].area.getCentre().toInt());
    ASSERT_EQ (view.viewKind(), ui::STAGE);

    const auto locked = [&] { return stage::sourceParameter (*model.findSource (view.selection().front()), "levelLock"); };
    const auto lockBefore = locked();
    // A fixed offset from the rail's corner, tied to the rail's layout. The check that the lock
    // changed catches an offset that no longer hits the key, before the Space test relies on it.
    click (layout.rail.getPosition() + juce::Point<int> (96, 613));
    EXPECT_TRUE (waitFor ([&] { return locked() != lockBefore; })) << "the click reached LEVEL LOCK";
    space ("Space after a click on a rail key");
    space ("and again");

    // 928 is midway between 900, where the editor ends, and 956, the window's bottom edge.
    click ({ 904, 928 }); // the timeline: a seek
    p ("P after a click on the strip's timeline");
    p ("and back");

    click (layout.drawer.getCentre());
    EXPECT_TRUE (waitFor ([&] { return editor->getCollisionDrawer().isOpen(); })) << "the click opened the drawer";
    // Read after the click, so that the arrow alone has to account for the move.
    const auto x2 = selectedX();
    expectKey (XK_Left, false, [&] { return selectedX() < x2; }, "an arrow after a click on the drawer");

    // Typing into a value box needs the display's keyboard focus, which the tests running
    // beside this one may take; the hosted editor's test, which runs alone, types one.
    testsupport::drawOffScreen (*player, juce::Colour (0xff06070au), "player-keys.png");

    // Ctrl-D last: the question it asks holds the keys while it is up.
    expectKey (XK_d, true, [&] { return player->getQuestion() != nullptr; }, "Ctrl-D asks before the user's stems close");
    // A missing question has already been reported by the expectation above; the test then goes on
    // to the stem count instead of dereferencing null.
    if (auto* question = player->getQuestion())
        question->triggerButtonClick ("Cancel");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (session.getStems().size(), 2u);
}
