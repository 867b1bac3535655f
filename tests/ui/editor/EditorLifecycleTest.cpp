/*
 * Guards against threads left over by closed editor windows: it opens and closes the editor on a
 * desktop window while a second thread keeps calling processBlock, then compares the process's
 * thread counts. Both readings are taken with the audio thread running and after a warm-up window
 * and a pause, so neither the audio thread nor what the first window leaves running counts as a
 * difference.
 */
#include "ui/editor/SennwickAudioProcessorEditor.h"
#include "ui/editor/support/DesktopAtoms.h"
#include "core/support/LiveStage.h"
#include "platform/ProcessInfo.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace sennwick;
using namespace sennwick::ui;

TEST (EditorWindow, OpeningAndClosingFiftyTimesWhileAudioRunsLeavesNoThreadBehind)
{
    testsupport::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    auto processor = testsupport::createAsAHostWould();
    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (! stop)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 0.05)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, 0.3f * (float) std::sin (phase));
            processor->processBlock (buffer, midi);
            platform::sleepMillis (5);
        }
    });

    const auto openAndClose = [&]
    {
        auto editor = std::make_unique<SennwickAudioProcessorEditor> (*processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // The predicate is never true, so the pump lasts its full 20 ms while the window is up.
        testsupport::pumpUntil ([] { return false; }, std::chrono::milliseconds (20));
        editor.reset();
    };
    // The first window makes what lives once per process (fonts, art, settings, tooltips).
    openAndClose();
    testsupport::pumpUntil ([] { return false; }, std::chrono::milliseconds (50));
    const int threads = platform::currentThreadCount();

    for (int i = 0; i < 50; ++i)
        openAndClose();
    testsupport::pumpUntil ([] { return false; }, std::chrono::milliseconds (50));

    EXPECT_EQ (platform::currentThreadCount(), threads);
    // The check above is an EXPECT so that a failure still gets here: destroying a std::thread
    // that was not joined would terminate the process.
    stop = true;
    sennwick::test::returnsWithin (std::chrono::seconds (10), "stopping the audio thread", [&] { audio.join(); });
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
}
