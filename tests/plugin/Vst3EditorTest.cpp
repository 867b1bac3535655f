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
#include <limits>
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

/** Runs the message loop until done holds, for at most ms, and sends the window a wake now and
    then (see HostedWindow::wake), as a display's steady traffic would. When the deadline passes,
    or a capture fails while it waits, the test fails with what it waited for. */
bool waitFor (sennwick::testsupport::HostedWindow& window, const juce::String& what, const std::function<bool()>& done,
              int ms = 5000)
{
    const int failedCaptures = window.failedCaptures();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    for (int tick = 0;; ++tick)
    {
        const bool met = done();
        if (window.failedCaptures() != failedCaptures)
        {
            ADD_FAILURE() << what << ": a capture failed while waiting";
            return false;
        }
        if (met)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << what << ": not within " << ms << " ms";
            return false;
        }
        if (tick % 5 == 4)
            window.wake();
        pumpFor (10);
    }
}

/** Fails the test with every X error kept since the last look, naming the step. */
void expectNoXErrors (sennwick::testsupport::HostedWindow& window, const char* step)
{
    const auto errors = window.xErrors();
    EXPECT_TRUE (errors.isEmpty()) << step << ": " << errors.joinIntoString ("; ");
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

/** True when both pictures were read and differ somewhere in area; a picture that could not be
    read (HostedWindow::capture failed the test already) is no change. */
bool differsIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    if (! a.isValid() || ! b.isValid())
        return false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;
    return false;
}

/** True when the picture was read and holds more than one colour in area: something is drawn
    there. */
bool drawnIn (const juce::Image& picture, juce::Rectangle<int> area)
{
    if (! picture.isValid())
        return false;
    const auto corner = picture.getPixelAt (area.getX(), area.getY());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (picture.getPixelAt (x, y) != corner)
                return true;
    return false;
}

/** The mean brightness where the room's left wall stands seen from the front: 0.16 once it is
    drawn whole; the plan from above leaves the stage black there (0.03), and the quarter-second
    fade between the two views passes through the values between. Not a number for a picture
    that could not be read, so that it meets no bound. */
float wallBrightness (const juce::Image& picture)
{
    if (! picture.isValid())
        return std::numeric_limits<float>::quiet_NaN();
    const juce::Rectangle<int> wall (250, 250, 100, 100);
    float sum = 0.0f;
    for (int y = wall.getY(); y < wall.getBottom(); ++y)
        for (int x = wall.getX(); x < wall.getRight(); ++x)
            sum += picture.getPixelAt (x, y).getBrightness();
    return sum / (float) (wall.getWidth() * wall.getHeight());
}

bool roomFromTheFront (const juce::Image& picture) { return wallBrightness (picture) > 0.15f; }
bool roomFromAbove (const juce::Image& picture) { return wallBrightness (picture) < 0.05f; }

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
        // Made before the editor, so that every X error from its opening on is seen.
        sennwick::testsupport::HostedWindow window;
        std::unique_ptr<juce::AudioProcessorEditor> editor (instances[0]->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1440);
        EXPECT_EQ (editor->getHeight(), 900);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // The plug-in's window inside the host's, at the design size, mapped, with the header,
        // the rail and the room drawn: the editor's dark room rather than a generic editor's
        // grey.
        const auto layout = sennwick::ui::editorLayout (1440, 900, false);
        const auto planKey = sennwick::ui::header::kZones[(size_t) sennwick::ui::header::zone::plan].area;
        // The rail's track name and role, right of the jewel, which glows with the track's level.
        const juce::Rectangle<int> railTitle (layout.rail.getX() + 90, layout.rail.getY() + 35, 180, 50);
        juce::Image first;
        const bool shown = waitFor (window, "the plug-in's window at 1440 x 900, mapped, its header, rail and room drawn", [&]
        {
            if (! window.find (editor->getWindowHandle(), 1440, 900) || ! window.isViewable())
                return false;
            first = window.capture();
            return drawnIn (first, planKey.toNearestInt()) && drawnIn (first, railTitle) && roomFromTheFront (first);
        }, 10000);
        ASSERT_TRUE (shown);
        saveShot (first, "hosted-editor.png");
        const auto ground = first.getPixelAt (300, 300);
        EXPECT_LT (ground.getBrightness(), 0.2f) << ground.toDisplayString (false); // the generic editor's is 0.27
        expectNoXErrors (window, "opening the editor");

        // STAGE -> PLAN: the PLAN key lights, and the room turns to be seen from above. The
        // pointer leaves the header at once, so that neither the key's hover nor its tooltip is
        // taken for the light. The new view's picture is built off the message thread; it may
        // come a few frames later on a loaded machine.
        const juce::Point<int> emptyStage (150, 500);
        window.click (planKey.getCentre().toInt());
        window.moveTo (emptyStage);
        waitFor (window, "one click on PLAN lights its key and turns the room to the plan", [&]
        {
            const auto now = window.capture();
            return differsIn (first, now, planKey.toNearestInt()) && roomFromAbove (now);
        });
        expectNoXErrors (window, "the click on PLAN");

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
        std::vector<int> reached;
        for (int turn = 0; turn < 4; ++turn)
        {
            SCOPED_TRACE (turn);
            if (turn > 0)
            {
                // A press on an empty part of the stage, which changes no selection. The pointer
                // left the header right after each click there, so no tooltip lies over the
                // rail's title: it shows the current track until the Tab.
                window.click (emptyStage);
                const auto before = window.capture();
                window.key (XK_Tab);
                if (! waitFor (window, "one Tab selects another source and the rail shows its name",
                               [&] { return differsIn (before, window.capture(), railTitle); }))
                    break;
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
            waitFor (window, "one drag of the rail's WIDTH knob turns one track's width down", [&]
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
            });
            if (changed < 0)
                break;
            reached.push_back (changed);
            window.click (undoKey);
            window.moveTo (emptyStage);
            waitFor (window, juce::String ("one click on the header's undo brings back the width of ") + trackNames[changed],
                     [&] { return std::abs (widths()[(size_t) changed] - before[(size_t) changed]) < 1.0e-3f; });
            expectNoXErrors (window, "a turn of the rail's WIDTH knob and its undo");
        }
        ASSERT_FALSE (reached.empty());
        EXPECT_EQ (reached.front(), 0) << "the rail opens on the own track";
        const auto order = ::testing::PrintToString (reached);
        std::sort (reached.begin(), reached.end());
        EXPECT_EQ (reached, (std::vector<int> { 0, 1, 2, 3 })) << "in the order " << order;

        // The pair on one spot with one tone is listed: the drawer opens on its chip and the
        // first row's APPLY moves one of the two. Opening works out the rows and their moves
        // at once; APPLY is pressed once the drawer shows the first row: its names where the
        // plan left the stage black, and its APPLY where the empty second row has none.
        const auto open = sennwick::ui::editorLayout (1440, 900, true).drawer;
        const auto geometry = sennwick::ui::drawerGeometry (open.withZeroOrigin().toFloat(), 1.0f);
        const auto applyArea = [&] (int row) { return geometry.apply (row).toNearestInt() + open.getPosition(); };
        const auto firstNames = geometry.row (0).withWidth (200.0f).toNearestInt() + open.getPosition();
        const auto folded = window.capture();
        window.click (layout.drawer.getCentre());
        const auto apply = applyArea (0).getCentre();
        const auto rowShown = [&] (const juce::Image& picture)
        {
            if (! differsIn (folded, picture, firstNames))
                return false;
            const auto a = applyArea (0), b = applyArea (1);
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (picture.getPixelAt (a.getX() + x, a.getY() + y) != picture.getPixelAt (b.getX() + x, b.getY() + y))
                        return true;
            return false;
        };
        juce::Image drawerShot;
        waitFor (window, "one click on the chip opens the drawer on the listed pair's row", [&]
        {
            drawerShot = window.capture();
            return rowShown (drawerShot);
        });
        saveShot (drawerShot, "hosted-editor-drawer.png");
        expectNoXErrors (window, "the click on the drawer's chip");
        const auto placeOf = [&] (int i) { return juce::Point<float> (plainOf (*instances[(size_t) i], "x"), plainOf (*instances[(size_t) i], "z")); };
        const auto pairBefore = std::make_pair (placeOf (0), placeOf (1));
        window.click (apply);
        if (waitFor (window, "one click on the first row's APPLY moves one of the pair",
                     [&] { return std::make_pair (placeOf (0), placeOf (1)) != pairBefore; }))
        {
            EXPECT_NE (placeOf (0) != pairBefore.first, placeOf (1) != pairBefore.second) << "only one of the two moves";
        }
        expectNoXErrors (window, "the click on APPLY");

        editor.reset();
        pumpFor (100);
        expectNoXErrors (window, "closing the editor");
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
    // Sends nothing; here for the X errors of the host and the plug-in, each of which fails.
    sennwick::testsupport::HostedWindow window;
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
    expectNoXErrors (window, "fifty openings and closings");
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
        // Made before the editor, so that every X error from its opening on is seen.
        sennwick::testsupport::HostedWindow window;
        std::unique_ptr<juce::AudioProcessorEditor> editor (track.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // PLAN's key lights while the view is PLAN.
        const auto planKey = sennwick::ui::header::kZones[(size_t) sennwick::ui::header::zone::plan].area.toNearestInt();
        const bool shown = waitFor (window, "the plug-in's window at 1440 x 900, mapped, with its header drawn", [&]
        {
            return window.find (editor->getWindowHandle(), 1440, 900) && window.isViewable()
                && drawnIn (window.capture(), planKey);
        }, 10000);
        ASSERT_TRUE (shown);
        expectNoXErrors (window, "opening the editor");

        const auto key = [&] (unsigned long symbol, bool control, const std::function<bool()>& done, const char* what)
        {
            window.key (symbol, control);
            waitFor (window, what, done);
            expectNoXErrors (window, what);
        };
        const auto x = [&] { return plainOf (track, "x"); };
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
        const auto open = sennwick::ui::editorLayout (1440, 900, true).drawer;
        window.click (sennwick::ui::header::kZones[(size_t) sennwick::ui::header::zone::stage].area.getCentre().toInt());
        waitFor (window, "the click on STAGE", [&] { return ! planIsLit(); });
        key (XK_p, false, planIsLit, "P after a click on the header's STAGE key");

        const float lock = plainOf (track, "levelLock");
        window.click (layout.rail.getPosition() + juce::Point<int> (96, 613));
        waitFor (window, "the click on LEVEL LOCK", [&] { return plainOf (track, "levelLock") != lock; });
        const float x1 = x();
        key (XK_Left, false, [&] { return x() < x1 - 1.0e-3f; }, "an arrow after a click on a rail key");

        const auto closeKey = sennwick::ui::drawerGeometry (open.withZeroOrigin().toFloat(), 1.0f).close().toNearestInt()
                            + open.getPosition();
        const auto folded = window.capture();
        window.click (layout.drawer.getCentre());
        waitFor (window, "the click on the drawer's chip opens it",
                 [&] { return differsIn (folded, window.capture(), closeKey); });
        const float x2 = x();
        key (XK_Right, false, [&] { return x() > x2 + 1.0e-3f; }, "an arrow after a click on the drawer");

        // A value typed into AIM's box; the keys are the stage's again afterwards.
        window.click (layout.rail.getPosition() + juce::Point<int> (196, 334));
        pumpFor (200);
        for (const auto symbol : { XK_4, XK_0, XK_Return })
            window.key (symbol);
        waitFor (window, "the typed value", [&] { return std::abs (plainOf (track, "aim") - 40.0f) < 0.05f; });
        key (XK_p, false, [&] { return ! planIsLit() && roomFromTheFront (window.capture()); }, "P after a value was typed");
        saveShot (window.capture(), "hosted-editor-keys.png");

        editor.reset();
        pumpFor (100);
        expectNoXErrors (window, "closing the editor");
    }
    track.releaseResources();
    instances.clear();
    pumpFor (20);
}
