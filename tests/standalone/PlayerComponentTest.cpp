/*
 * Drives the standalone player's main component as a user would, with drops, keys, exports and the
 * loss of an output device, and reads the result from its session, strip, editor and alert
 * windows. The tests run on the message thread and pump its loop themselves, since answers to
 * questions and news from a device arrive as messages. Audio goes to a dummy device, which a test
 * can close or stall at will. Alerts are windows outside the component, so they are looked up by
 * title and closed when a test ends.
 */
#include "standalone/MainWindow.h"
#include "standalone/PlayerComponent.h"
#include "standalone/StemFiles.h"
#include "support/DummyDevice.h"
#include "support/StemTestKit.h"
#include "ui/editor/support/DesktopAtoms.h"
#include "ui/editor/support/Shots.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace sennwick;
using namespace sennwick::standalone;
using namespace sennwick::standalone::testkit;

namespace
{
// Before the first GUI initialiser of the process: Xvfb has no window manager.
const bool atomsInterned = (sennwick::testsupport::internWindowManagerAtoms(), true);

// Lets waiting messages, timers and asynchronous callbacks run for the given time; between such
// calls the test holds the message thread and they wait.
void runLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** The open alert windows of a title (message boxes are top-level windows of their own). */
juce::AlertWindow* alertTitled (const juce::String& title)
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (alert->getName() == title)
                return alert;
    return nullptr;
}

// Dismisses the open alerts without an answer.
void closeAlerts()
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            alert->exitModalState (0);
    // exitModalState just asks for the end of the modal state. The alert's callback and its
    // removal follow from the message loop, which has to run for them.
    runLoop (30);
}

/** Runs the message loop until done, for at most limitMs; false when it never came. */
bool runLoopUntil (const std::function<bool()>& done, int limitMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    // Asks before the first wait, so a condition that already holds costs no time, and runs the
    // loop in slices of 10 ms to notice a change soon.
    while (! done() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Asks once more, so that a change in the last slice still counts. The condition is therefore
    // called again after it has been true and must bear that.
    return done();
}

class PlayerComponentTest : public SessionTest
{
protected:
    // Runs before the members are destroyed, so callbacks of the closing alerts find the player
    // still there.
    ~PlayerComponentTest() override { closeAlerts(); }

    // File names in the order in which the session holds its stems, which is what the ordering
    // tests compare.
    juce::StringArray names() const
    {
        juce::StringArray n;
        for (const auto& stem : player->getSession().getStems())
            n.add (stem->file.getFileName());
        return n;
    }

    /** The dummy output device, opened and running; a tone of ten seconds, playing through it. */
    DummyDevice& playThroughADevice()
    {
        auto& devices = player->getDeviceManager();
        devices.addAudioDeviceType (std::make_unique<DummyDeviceType>());
        devices.setCurrentAudioDeviceType ("Dummy", true);
        auto* device = dynamic_cast<DummyDevice*> (devices.getCurrentAudioDevice());
        EXPECT_NE (device, nullptr);
        // The strip hears of the device through the message loop, so the helper waits here. EXPECT
        // is used throughout because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE (runLoopUntil ([&] { return ! player->getStrip().isDeviceMissing(); }, 2000)) << "the device runs";
        // Ten seconds, so that the song does not come to its end while a test takes its device
        // away.
        writeTone (folder / "one.wav", 48000, 2, 48000 * 10);
        player->loadStems ({ folder / "one.wav" }, "Song", false);
        player->getStrip().togglePlay();
        // 4800 samples are a tenth of a second of the tone. Getting past them shows that the
        // device's callback really moves the transport, not just that PLAY is lit.
        EXPECT_TRUE (runLoopUntil ([&] { return player->getSession().getTransport().position() > 4800; }, 5000)) << "it plays";
        return *device;
    }

    /** The strip after the device went away: it says so, and PLAY is no longer lit. */
    void expectTheStripSaysTheDeviceIsGone (const char* shot)
    {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE (runLoopUntil ([&] { return player->getStrip().isDeviceMissing(); }, 2000)) << "the strip was not told";
        EXPECT_FALSE (player->getSession().getTransport().isPlaying());
        EXPECT_TRUE (player->getStrip().subtitleText().startsWith ("NO OUTPUT DEVICE")) << player->getStrip().subtitleText();
        const auto stopped = player->getSession().getTransport().position();
        runLoop (100);
        // The position has not moved in 100 ms, so the song has stopped in fact and not just on
        // the strip.
        EXPECT_EQ (player->getSession().getTransport().position(), stopped);
        testsupport::drawOffScreen (player->getStrip(), juce::Colours::black, shot, 2.0f);
    }

    // Declared before the player, so the player is gone before the folder with its stems.
    ScratchFolder folder;
    std::unique_ptr<PlayerComponent> player = std::make_unique<PlayerComponent>();
};
} // namespace

TEST_F (PlayerComponentTest, StageAndStripShareTheWindowAtEverySize)
{
    EXPECT_EQ (player->getWidth(), 1440);
    EXPECT_EQ (player->getHeight(), 956);
    // At a width of 1440 the stage takes 900 and the strip the 56 below it, which makes the 956
    // above.
    EXPECT_EQ (player->getStrip().getBounds(), juce::Rectangle<int> (0, 900, 1440, 56));
    EXPECT_EQ (player->openButtonBounds(), juce::Rectangle<float> (642, 517, 156, 34));

    const struct
    {
        int width, height;
    } sizes[] = { { 1440, 956 }, { 1152, 765 }, { 2560, 1700 }, { 0, 0 } };
    // The height follows the width at 956 / 1440: 1152 gives 764.8, rounded to 765, and 2560 gives
    // 1699.6, rounded to 1700. A width of 0 must give 0.
    for (const auto& s : sizes)
        EXPECT_EQ (playerHeightForWidth (s.width), s.height) << s.width;

    testsupport::drawOffScreen (*player, juce::Colours::black, "player-empty.png");

    writeTone (folder / "one.wav", 48000, 2, 4800);
    player->loadStems ({ folder / "one.wav" }, "Song", false);
    ASSERT_NE (player->getEditor(), nullptr);
    // The editor fills the stage and stops where the strip begins, so loading a song does not move
    // the strip.
    EXPECT_EQ (player->getEditor()->getBounds(), juce::Rectangle<int> (0, 0, 1440, 900));
    EXPECT_EQ (player->getStrip().getBounds(), juce::Rectangle<int> (0, 900, 1440, 56));
    EXPECT_EQ (player->getStrip().stems(), 1);
    EXPECT_EQ (player->getStrip().title(), "Song");
}

TEST_F (PlayerComponentTest, DropsTakeFoldersAndStemExtensionsOnly)
{
    (folder / "sub").createDirectory();
    // The extension decides, in either case of letters. A file named just "wav" has none and is
    // refused, while "sub" is taken because it is a folder.
    const struct
    {
        const char* name;
        bool taken;
    } cases[] = {
        { "a.wav", true }, { "b.WAV", true }, { "c.aif", true }, { "d.AIFF", true }, { "e.flac", true },
        { "f.mp3", false }, { "g.ogg", false }, { "notes.txt", false }, { "wav", false }, { "sub", true },
    };
    for (const auto& c : cases)
    {
        const auto file = folder / c.name;
        // "sub" exists as a folder already and must stay one. The files get a single letter as
        // content, so the answer cannot come from their audio.
        if (! file.isDirectory())
            file.replaceWithText ("x");
        EXPECT_EQ (isDroppableStem (file), c.taken) << c.name;
        EXPECT_EQ (player->isInterestedInFileDrag ({ file.getFullPathName() }), c.taken) << c.name;
    }
    // Neither entry will do: one has the wrong extension, and the other ends in .wav but is not an
    // absolute path.
    EXPECT_FALSE (player->isInterestedInFileDrag ({ (folder / "missing.txt").getFullPathName(), "relative.wav" }));

    // A text file alone is dropped with nothing loaded; the frame goes away.
    player->fileDragEnter ({}, 0, 0);
    EXPECT_TRUE (player->isDropHovering());
    player->filesDropped ({ (folder / "notes.txt").getFullPathName() }, 0, 0);
    EXPECT_FALSE (player->isDropHovering());
    EXPECT_TRUE (player->getSession().getStems().empty());
}

TEST_F (PlayerComponentTest, StemsLoadInPathOrderWithoutCase)
{
    const auto song = folder / "My Song";
    song.createDirectory();
    for (const char* name : { "b.wav", "A.aif", "c.FLAC" })
        writeTone (song.getChildFile (name), 48000, 1, 2400);
    song.getChildFile ("deeper").createDirectory();
    // Its name would sort ahead of the others, so it would show at the front of the list if
    // subfolders were read.
    writeTone (song.getChildFile ("deeper/0.wav"), 48000, 1, 2400);

    player->filesDropped ({ song.getFullPathName() }, 0, 0);
    EXPECT_EQ (names(), juce::StringArray ({ "A.aif", "b.wav", "c.FLAC" })) << "subfolders are not read";
    EXPECT_EQ (player->getStrip().title(), "My Song");

    // The same files, dropped one by one and out of order, must end up in the order that the
    // folder gave.
    player->filesDropped ({ song.getChildFile ("c.FLAC").getFullPathName(), song.getChildFile ("A.aif").getFullPathName(),
                            song.getChildFile ("b.wav").getFullPathName() },
                          0, 0);
    EXPECT_EQ (names(), juce::StringArray ({ "A.aif", "b.wav", "c.FLAC" }));
    EXPECT_EQ (player->getStrip().title(), "My Song") << "dropped files take their folder's name";
    EXPECT_EQ (player->getStrip().stems(), 3);
}

TEST_F (PlayerComponentTest, ALoadThatFailsSaysSoAndLeavesAnEmptyStage)
{
    // Loads a song first, so that the empty stage at the end shows that the failed load took the
    // old stems away.
    writeTone (folder / "one.wav", 48000, 1, 2400);
    player->loadStems ({ folder / "one.wav" }, "Song", false);
    ASSERT_EQ (player->getSession().getStems().size(), 1u);

    juce::Array<juce::File> many;
    // None of these files is created. The message checked below is about their number, so the load
    // has to refuse them for that and not for being missing.
    for (int i = 0; i < 65; ++i)
        many.add (folder / ("s" + juce::String (i) + ".wav"));
    player->loadStems (many, "Too many", false);
    EXPECT_TRUE (player->getStatusText().contains ("65 audio files"));
    EXPECT_NE (alertTitled ("Could not open stems"), nullptr);
    EXPECT_TRUE (player->getSession().getStems().empty());
    EXPECT_EQ (player->getEditor(), nullptr);
    // The strip keeps the name it was given, but what it shows without stems is the other text.
    EXPECT_EQ (player->getStrip().title(), "Too many");
    EXPECT_EQ (player->getStrip().titleText(), "No stems yet");
}

TEST_F (PlayerComponentTest, ALoadThatThrowsSaysSoAndEndsWithTheCallbackAttached)
{
    // The factory needs the player that it is being passed to. It reaches it through this pointer,
    // set once the constructor is done, so the factory must not be called before the load.
    PlayerComponent* failing = nullptr;
    PlayerComponent player ([&]() -> std::unique_ptr<SennwickAudioProcessor> {
        // The load holds the callback: a session prepared for blocks of one now is prepared
        // for the device's blocks only when the callback starts again.
        failing->getSession().prepare (DummyDevice::kRate, 1);
        throw std::runtime_error ("no processor today");
    });
    failing = &player;
    auto& devices = player.getDeviceManager();
    devices.addAudioDeviceType (std::make_unique<DummyDeviceType>());
    devices.setCurrentAudioDeviceType ("Dummy", true);
    // Without a running device nothing would prepare the session again, and the check of the block
    // size at the end would mean nothing.
    ASSERT_NE (dynamic_cast<DummyDevice*> (devices.getCurrentAudioDevice()), nullptr);

    writeTone (folder / "one.wav", 48000, 2, 4800);
    player.loadStems ({ folder / "one.wav" }, "Song", false);
    EXPECT_EQ (player.getStatusText(), "The stems could not be loaded: no processor today");
    EXPECT_TRUE (player.getSession().getStems().empty());
    EXPECT_EQ (player.getEditor(), nullptr);
    // The factory left the session prepared for blocks of 1. Finding the device's block size here
    // means that the callback was started again after the exception.
    EXPECT_EQ (player.getSession().getBlockSize(), DummyDevice::kBlock) << "the callback is attached again";
}

TEST_F (PlayerComponentTest, FilesLeftOutOfALoadAreNamedToTheUser)
{
    writeTone (folder / "one.wav", 48000, 1, 2400);
    (folder / "notes.wav").replaceWithText ("not audio");
    // notes.wav has the right extension but holds text, so it is left out when it is read, not by
    // its name.
    player->loadStems ({ folder / "notes.wav", folder / "one.wav" }, "Song", false);
    EXPECT_EQ (player->getSession().getStems().size(), 1u);
    // The status text stays empty because the load went through; the alert alone names the file
    // left out.
    EXPECT_TRUE (player->getStatusText().isEmpty());
    const auto* alert = alertTitled ("Opened with warnings");
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->getDescription().contains ("notes.wav")) << alert->getDescription();
    // Closes the first alert, as the check below would otherwise find it and blame the clean load.
    closeAlerts();

    // A clean load says nothing.
    player->loadStems ({ folder / "one.wav" }, "Song", false);
    EXPECT_EQ (alertTitled ("Opened with warnings"), nullptr);
}

TEST_F (PlayerComponentTest, SpacePlaysOnlyWithoutModifiers)
{
    writeTone (folder / "one.wav", 48000, 1, 2400);
    player->loadStems ({ folder / "one.wav" }, "Song", false);
    auto& transport = player->getSession().getTransport();

    for (const auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::commandModifier, juce::ModifierKeys::altModifier })
    {
        // False tells JUCE that the key was not used, so it can be offered to other components.
        EXPECT_FALSE (player->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, mods, 0)));
        EXPECT_FALSE (transport.isPlaying());
    }
    EXPECT_TRUE (player->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_FALSE (player->keyPressed (juce::KeyPress ('x', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (player->keyPressed (juce::KeyPress ('d', juce::ModifierKeys::commandModifier, 0)))
        << "Ctrl-D is handled with no demo song too";
}

TEST_F (PlayerComponentTest, ExportAsksBeforeReplacingTheFileItWrites)
{
    writeTone (folder / "one.wav", 48000, 2, 4800);
    player->loadStems ({ folder / "one.wav" }, "Song", false);

    const auto mix = folder / "mix.wav";
    mix.replaceWithText ("an older mix");

    // "mix.mp3" is written as mix.wav, so the question is about mix.wav.
    player->runExport (folder / "mix.mp3");
    auto* question = player->getQuestion();
    // The question stays open and runExport returns at once, so the answer has to be given by the
    // test.
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (question->getName().contains ("mix.wav"));
    EXPECT_EQ (mix.loadFileAsString(), "an older mix");
    // Nothing is written before the answer, neither to the older mix nor under the name that was
    // typed.
    EXPECT_FALSE ((folder / "mix.mp3").exists());

    question->triggerButtonClick ("Cancel");
    // The click is handled in the message loop, so the loop has to run before its effect can be
    // checked.
    runLoop (50);
    EXPECT_EQ (mix.loadFileAsString(), "an older mix");

    // A name without an extension ends at mix.wav too, so the question comes up again.
    player->runExport (folder / "mix");
    ASSERT_NE (player->getQuestion(), nullptr);
    player->getQuestion()->triggerButtonClick ("Replace");
    runLoop (50);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (mix.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4800);
    EXPECT_EQ (player->getQuestion(), nullptr);

    // A new name is written without a question.
    player->runExport (folder / "fresh");
    // Checked without running the loop, as the export is done when runExport returns.
    EXPECT_TRUE ((folder / "fresh.wav").existsAsFile());
    EXPECT_EQ (player->getQuestion(), nullptr);
    player->runExport ({});
}

TEST_F (PlayerComponentTest, AnExportThatCannotBeWrittenSaysWhy)
{
    writeTone (folder / "one.wav", 48000, 2, 4800);
    player->loadStems ({ folder / "one.wav" }, "Song", false);
    player->getSession().getTransport().setPlaying (true);

    // The export must fail here and not create the missing folder.
    EXPECT_FALSE (player->exportTo ((folder / "no such folder").getChildFile ("mix.wav")));
    EXPECT_NE (alertTitled ("Export failed"), nullptr);
    EXPECT_EQ (player->getSession().getStems().size(), 1u) << "the session stays as it was";
    // Stems and editor are both still there: a failed export, unlike a failed load, does not empty
    // the stage.
    EXPECT_NE (player->getEditor(), nullptr);
}

TEST_F (PlayerComponentTest, AnOutputDeviceThatStopsWhilePlayingStopsTheSongAndSaysSo)
{
    // As a sound server that goes away does: the device stops its callback and closes.
    auto& device = playThroughADevice();
    ASSERT_TRUE (player->getSession().getTransport().isPlaying());
    testsupport::drawOffScreen (player->getStrip(), juce::Colours::black, "strip-playing.png", 2.0f);
    device.close();
    expectTheStripSaysTheDeviceIsGone ("strip-device-lost.png");
}

TEST_F (PlayerComponentTest, AnOutputDeviceErrorStopsTheSongWhenTheDeviceNoLongerPlays)
{
    auto& device = playThroughADevice();
    // An error reported on a device's thread while the device goes on playing changes nothing.
    std::thread ([&] { player->getCallback().audioDeviceError ("a passing error"); }).join();
    // The error came from another thread, so the loop gets time to deliver whatever it set off
    // before the strip is checked.
    runLoop (100);
    EXPECT_FALSE (player->getStrip().isDeviceMissing());
    EXPECT_TRUE (player->getSession().getTransport().isPlaying());

    // From here on the device no longer plays, which is what makes the second error count where
    // the first did not.
    device.stall();
    std::thread ([&] { player->getCallback().audioDeviceError ("the device is gone"); }).join();
    // The helper waits for the strip, because the error reported on the other thread shows there
    // only once the message loop has run.
    expectTheStripSaysTheDeviceIsGone ("strip-device-error.png");
}
