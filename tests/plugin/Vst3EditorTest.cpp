// The plug-in's own editor, opened from the built Sennwick.vst3 through JUCE's VST3 hosting in
// a real top-level window while four hosted tracks play, and used as a user would: through
// pointer events on the display, with the results read back from the hosted instances.
#include "core/params/ParameterLayout.h"
#include "ui/editor/CollisionDrawerLayout.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/HeaderLayout.h"
#include "ui/editor/support/DesktopAtoms.h"
#include "platform/ProcessInfo.h"

#include "core/support/HostAudio.h"
#include "plugin/HostedSennwick.h"
#include "plugin/support/HostedWindow.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using sennwick::testsupport::loadSennwick;

namespace
{
const char* const trackNames[] { "Lead Vox", "Kick In", "Bass DI", "Guitar L" };

using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;

juce::AudioProcessorParameter& hosted (juce::AudioPluginInstance& instance, const char* id)
{
    return *instance.getParameters()[sennwick::params::parameterIndex (id)];
}

float plainOf (juce::AudioPluginInstance& instance, const char* id)
{
    const auto& spec = *sennwick::params::findParameterSpec (id);
    return spec.min + (spec.max - spec.min) * hosted (instance, id).getValue();
}

void setPlain (juce::AudioPluginInstance& instance, const char* id, float value)
{
    const auto& spec = *sennwick::params::findParameterSpec (id);
    hosted (instance, id).setValueNotifyingHost ((value - spec.min) / (spec.max - spec.min));
}

void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool pumpUntil (const std::function<bool()>& done, int ms = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pumpFor (10);
    }
    return true;
}

/** The four tracks' tones: the first two play one. */
const std::vector<double> trackTones { 0.13, 0.13, 0.011, 0.7 };

std::vector<juce::AudioProcessor*> playing (Instances& instances)
{
    std::vector<juce::AudioProcessor*> list;
    for (auto& instance : instances)
        list.push_back (instance.get());
    return list;
}

bool differsIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;
    return false;
}

void saveShot (const juce::Image& image, const char* name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("SENNWICK_SHOTS", {});
    if (folder.isEmpty() || ! image.isValid())
        return;
    const auto file = juce::File (folder).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

TEST (Vst3Editor, FourHostedTracksAndTheEditorInARealWindow)
{
    sennwick::testsupport::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    Instances instances;
    for (const auto* name : trackNames)
    {
        instances.push_back (loadSennwick());
        ASSERT_NE (instances.back(), nullptr);
        juce::AudioProcessor::TrackProperties properties;
        properties.name = name;
        instances.back()->updateTrackProperties (properties);
        instances.back()->prepareToPlay (48000.0, 512);
    }
    // Once each new instance has had its automatic place, the first two tracks are put on
    // one spot.
    pumpFor (1500);
    for (int i = 0; i < 2; ++i)
    {
        setPlain (*instances[(size_t) i], "x", -0.2f);
        setPlain (*instances[(size_t) i], "z", 0.4f);
    }
    setPlain (*instances[2], "x", 0.6f);
    setPlain (*instances[3], "x", -0.7f);

    {
        sennwick::testsupport::HostAudio audio (playing (instances), trackTones);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instances[0]->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1440);
        EXPECT_EQ (editor->getHeight(), 900);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpFor (2000);

        // The plug-in's window inside the host's, at the design size, drawing the editor's
        // dark room rather than a generic editor's grey.
        sennwick::testsupport::HostedWindow window;
        ASSERT_TRUE (window.find (editor->getWindowHandle(), 1440, 900));
        const auto first = window.capture();
        ASSERT_TRUE (first.isValid());
        saveShot (first, "hosted-editor.png");
        const auto ground = first.getPixelAt (300, 300);
        EXPECT_LT (ground.getBrightness(), 0.2f) << ground.toDisplayString (false); // the generic editor's is 0.27

        // STAGE -> PLAN: the PLAN key lights.
        const auto layout = sennwick::ui::editorLayout (1440, 900, false);
        const auto planKey = sennwick::ui::header::kZones[(size_t) sennwick::ui::header::zone::plan].area;
        // The new view's picture is built off the message thread; the key may light a few
        // frames later on a loaded machine.
        window.click (planKey.getCentre().toInt());
        EXPECT_TRUE (pumpUntil ([&] { return differsIn (first, window.capture(), planKey.toNearestInt()); }));

        // Every track through the hosted editor. The rail opens on the own track (Lead Vox);
        // Tab on the stage (clicked first, so that it has the keys) walks the other sources
        // and the rail follows. On each, a drag of the rail's WIDTH knob changes that one
        // track's parameter and nothing else, and the header's undo brings it back: four
        // sources, four different instances.
        const char* id = "width";
        const juce::Point<int> knob (layout.rail.getX() + 28 + 68, layout.rail.getY() + 28 + 246);
        const auto undoKey = sennwick::ui::header::kZones[(size_t) sennwick::ui::header::zone::undo].area.getCentre().toInt();
        const auto widths = [&]
        {
            std::vector<float> list;
            for (auto& instance : instances)
                list.push_back (plainOf (*instance, id));
            return list;
        };
        // The rail's track name and role, right of the jewel, which glows with the track's level.
        const juce::Rectangle<int> railTitle (layout.rail.getX() + 90, layout.rail.getY() + 35, 180, 50);
        std::vector<int> reached;
        for (int turn = 0; turn < 4; ++turn)
        {
            SCOPED_TRACE (turn);
            if (turn > 0)
            {
                // A press on an empty part of the stage gives it the keys without changing the
                // selection, and takes the pointer off the header, whose tooltips can lie over
                // the rail's title. The title is read once it has settled; on a loaded machine
                // the Tab can come before the focus, so it is pressed again until the title
                // shows another track.
                const auto settledTitle = [&]
                {
                    auto last = window.capture();
                    for (int i = 0; i < 20; ++i)
                    {
                        pumpFor (250);
                        auto now = window.capture();
                        if (! differsIn (last, now, railTitle))
                            return now;
                        last = now;
                    }
                    return last;
                };
                bool moved = false;
                for (int attempt = 0; attempt < 5 && ! moved; ++attempt)
                {
                    window.click ({ 150, 500 });
                    const auto railBefore = settledTitle();
                    window.key (XK_Tab);
                    moved = pumpUntil ([&] { return differsIn (railBefore, window.capture(), railTitle); }, 3000)
                            && differsIn (railBefore, settledTitle(), railTitle);
                }
                ASSERT_TRUE (moved);
            }
            const auto before = widths();
            window.press (knob);
            for (int step = 1; step <= 6; ++step)
            {
                window.moveTo (knob.translated (0, 10 * step));
                pumpFor (20);
            }
            window.release (knob.translated (0, 60));
            int changed = -1;
            EXPECT_TRUE (pumpUntil ([&]
            {
                const auto now = widths();
                int count = 0;
                for (size_t i = 0; i < now.size(); ++i)
                    if (now[i] < before[i] - 1.0f)
                    {
                        changed = (int) i;
                        ++count;
                    }
                return count == 1;
            }));
            if (changed < 0)
                break;
            reached.push_back (changed);
            window.click (undoKey);
            EXPECT_TRUE (pumpUntil ([&] { return std::abs (widths()[(size_t) changed] - before[(size_t) changed]) < 1.0e-3f; }))
                << trackNames[changed];
        }
        ASSERT_FALSE (reached.empty());
        EXPECT_EQ (reached.front(), 0) << "the rail opens on the own track";
        const auto order = ::testing::PrintToString (reached);
        std::sort (reached.begin(), reached.end());
        EXPECT_EQ (reached, (std::vector<int> { 0, 1, 2, 3 })) << "in the order " << order;

        // The pair on one spot with one tone is listed: the drawer opens on its chip and the
        // first row's APPLY moves one of the two.
        window.click (layout.drawer.getCentre());
        pumpFor (1000);
        const auto open = sennwick::ui::editorLayout (1440, 900, true).drawer;
        const auto geometry = sennwick::ui::drawerGeometry (open.withZeroOrigin().toFloat(), 1.0f);
        const auto apply = geometry.apply (0).getCentre().toInt() + open.getPosition();
        saveShot (window.capture(), "hosted-editor-drawer.png");
        const auto placeOf = [&] (int i) { return juce::Point<float> (plainOf (*instances[(size_t) i], "x"), plainOf (*instances[(size_t) i], "z")); };
        const auto pairBefore = std::make_pair (placeOf (0), placeOf (1));
        // The row and its move come with the drawer's own pace (one refresh in six), slower
        // on a loaded machine; an APPLY without a row does nothing, so it is pressed until
        // the move lands.
        bool moved = false;
        for (int attempt = 0; attempt < 20 && ! moved; ++attempt)
        {
            window.click (apply);
            moved = pumpUntil ([&] { return std::make_pair (placeOf (0), placeOf (1)) != pairBefore; }, 500);
        }
        EXPECT_TRUE (moved);

        editor.reset();
        pumpFor (100);
    }

    // Deleted in the order the host made them.
    for (auto& instance : instances)
    {
        instance->releaseResources();
        instance.reset();
        pumpFor (20);
    }
}

TEST (Vst3Editor, OpenedAndClosedFiftyTimesWhileAudioRuns)
{
    sennwick::testsupport::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    Instances instances;
    instances.push_back (loadSennwick());
    ASSERT_NE (instances.back(), nullptr);
    instances.back()->prepareToPlay (48000.0, 512);
    sennwick::testsupport::HostAudio audio (playing (instances), trackTones);
    const auto openAndClose = [&]
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instances[0]->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpFor (20);
    };
    // The first window makes what the plug-in keeps once per process (fonts, art, settings).
    openAndClose();
    pumpFor (50);
    const int threads = sennwick::platform::currentThreadCount();
    for (int i = 0; i < 50; ++i)
        openAndClose();
    pumpFor (50);
    EXPECT_EQ (sennwick::platform::currentThreadCount(), threads);
    EXPECT_EQ (instances[0]->getActiveEditor(), nullptr);
}

TEST (Vst3Editor, KeysReachTheStageBeforeAnyClickAndAfterAClickOnAnyControl)
{
    // One hosted track in a real window; keys are sent to the plug-in's window as a display
    // sends them, once each, and read back from the hosted instance's parameters and pixels.
    sennwick::testsupport::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    Instances instances;
    instances.push_back (loadSennwick());
    ASSERT_NE (instances.back(), nullptr);
    auto& track = *instances.back();
    track.prepareToPlay (48000.0, 512);
    pumpFor (500);
    {
        sennwick::testsupport::HostAudio audio (playing (instances), { 0.13 });
        std::unique_ptr<juce::AudioProcessorEditor> editor (track.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpFor (2000);
        sennwick::testsupport::HostedWindow window;
        ASSERT_TRUE (window.find (editor->getWindowHandle(), 1440, 900));

        // Waits for what was sent to act, with the display's steady traffic stood in for.
        const auto waitFor = [&] (const std::function<bool()>& done)
        {
            for (int tick = 0; ! done() && tick < 500; ++tick)
            {
                if (tick % 5 == 4)
                    window.wake();
                pumpFor (10);
            }
            return done();
        };
        const auto key = [&] (unsigned long symbol, bool control, const std::function<bool()>& done, const char* what)
        {
            window.key (symbol, control);
            EXPECT_TRUE (waitFor (done)) << what;
        };
        const auto x = [&] { return plainOf (track, "x"); };
        // PLAN's key lights while the view is PLAN.
        const auto planKey = sennwick::ui::header::kZones[(size_t) sennwick::ui::header::zone::plan].area.toNearestInt();
        const auto planLight = [&]
        {
            const auto picture = window.capture();
            float sum = 0.0f;
            for (int py = planKey.getY(); py < planKey.getBottom(); ++py)
                for (int px = planKey.getX(); px < planKey.getRight(); ++px)
                    sum += picture.getPixelAt (px, py).getBrightness();
            return sum / (float) planKey.getWidth() / (float) planKey.getHeight();
        };
        const float stageLit = planLight();
        const auto planIsLit = [&] { return planLight() > stageLit + 0.03f; };

        // Before anything was clicked.
        const float x0 = x();
        key (XK_Right, false, [&] { return x() > x0 + 1.0e-3f; }, "the right arrow moves the own track at once");
        key (XK_z, true, [&] { return std::abs (x() - x0) < 1.0e-3f; }, "Ctrl-Z undoes it");
        key (XK_p, false, planIsLit, "P switches to PLAN at once");

        // After a click on a control of each panel.
        const auto layout = sennwick::ui::editorLayout (1440, 900, false);
        window.click (sennwick::ui::header::kZones[(size_t) sennwick::ui::header::zone::stage].area.getCentre().toInt());
        EXPECT_TRUE (waitFor ([&] { return ! planIsLit(); })) << "the click on STAGE";
        key (XK_p, false, planIsLit, "P after a click on the header's STAGE key");

        const float lock = plainOf (track, "levelLock");
        window.click (layout.rail.getPosition() + juce::Point<int> (96, 613));
        EXPECT_TRUE (waitFor ([&] { return plainOf (track, "levelLock") != lock; })) << "the click on LEVEL LOCK";
        const float x1 = x();
        key (XK_Left, false, [&] { return x() < x1 - 1.0e-3f; }, "an arrow after a click on a rail key");

        window.click (layout.drawer.getCentre());
        pumpFor (200);
        const float x2 = x();
        key (XK_Right, false, [&] { return x() > x2 + 1.0e-3f; }, "an arrow after a click on the drawer");

        // A value typed into AIM's box; the keys are the stage's again afterwards.
        window.click (layout.rail.getPosition() + juce::Point<int> (196, 334));
        pumpFor (200);
        for (const auto symbol : { XK_4, XK_0, XK_Return })
            window.key (symbol);
        EXPECT_TRUE (waitFor ([&] { return std::abs (plainOf (track, "aim") - 40.0f) < 0.05f; })) << "the typed value";
        key (XK_p, false, [&] { return ! planIsLit(); }, "P after a value was typed");
        saveShot (window.capture(), "hosted-editor-keys.png");

        editor.reset();
        pumpFor (100);
    }
    track.releaseResources();
    instances.clear();
    pumpFor (20);
}
