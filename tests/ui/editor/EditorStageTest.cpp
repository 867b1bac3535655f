// The editor on a stage of four tracks, in a real top-level window with audio running, and
// its frame refresh finding each room's art once per change of room.
#include "ui/editor/SennwickAudioProcessorEditor.h"
#include "ui/editor/support/DesktopAtoms.h"
#include "ui/editor/support/PanelTestSupport.h"
#include "ui/editor/support/Shots.h"
#include "ui/stage/picture/StageRenderer.h"
#include "ui/stage/support/FramedRoom.h"
#include "ui/stage/support/StageFixture.h"
#include "core/support/HostAudio.h"
#include "core/support/LiveStage.h"
#include "platform/ProcessInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace sennwick;
using namespace sennwick::ui;
using sennwick::testsupport::plain;
using sennwick::testsupport::pumpUntil;

namespace
{
const char* const trackNames[] { "Lead Vox", "Kick In", "Bass DI", "Guitar L" };

void setPlain (SennwickAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Four tracks as a host would have them, rendered by a thread of their own: the first two
    play one tone from one spot, so they mask each other; the others sit apart in pitch. */
class FourTracks
{
public:
    FourTracks()
    {
        for (int i = 0; i < 4; ++i)
        {
            processors.push_back (testsupport::createAsAHostWould());
            juce::AudioProcessor::TrackProperties properties;
            properties.name = trackNames[i];
            processors.back()->updateTrackProperties (properties);
        }
        // Placed once each new instance has had its automatic place.
        pumpUntil ([] { return false; }, std::chrono::milliseconds (1500));
        for (int i = 0; i < 2; ++i)
        {
            setPlain (*processors[(size_t) i], "x", -0.2f);
            setPlain (*processors[(size_t) i], "z", 0.4f);
        }
        setPlain (*processors[2], "x", 0.6f);
        setPlain (*processors[3], "x", -0.7f);
        audio = std::make_unique<testsupport::HostAudio> (
            std::vector<juce::AudioProcessor*> { processors[0].get(), processors[1].get(), processors[2].get(), processors[3].get() },
            std::vector<double> { 0.13, 0.13, 0.011, 0.7 });
    }

    SennwickAudioProcessor& operator[] (int i) { return *processors[(size_t) i]; }

private:
    std::vector<std::unique_ptr<SennwickAudioProcessor>> processors;
    std::unique_ptr<testsupport::HostAudio> audio;
};

void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, std::chrono::milliseconds (ms));
}
} // namespace

TEST (EditorStage, FourTracksInARealWindowWhileAudioRuns)
{
    testsupport::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    test::StageFixture fixture;
    test::writeFramedRoom (fixture.root);
    ::setenv ("SENNWICK_STAGE_ASSETS", fixture.root.getFullPathName().toRawUTF8(), 1);
    FourTracks tracks;
    const auto own = tracks[0].stageMember().uuid();

    auto editor = std::make_unique<SennwickAudioProcessorEditor> (tracks[0]);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    auto& view = editor->getStageView();
    auto& drawer = editor->getCollisionDrawer();
    pumpFor (2000);
    EXPECT_TRUE (pumpUntil ([&] { return view.sourceViews().size() == 4 && drawer.getPairCount() > 0; }));

    EXPECT_EQ (editor->getBounds().getWidth(), 1440);
    EXPECT_EQ (editor->getBounds().getHeight(), 900);
    juce::StringArray names;
    for (const auto& source : editor->getModel().getSources())
        names.add (source.name);
    names.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"), "Bass DI|Guitar L|Kick In|Lead Vox");

    // The two tracks on one spot with one tone are the pair the drawer lists.
    drawer.setOpen (true);
    EXPECT_TRUE (pumpUntil ([&] { return ! drawer.getRows().empty(); }));
    if (! drawer.getRows().empty())
    {
        juce::StringArray pair { drawer.getRows().front().firstName, drawer.getRows().front().secondName };
        pair.sort (false);
        EXPECT_EQ (pair.joinIntoString ("|"), "Kick In|Lead Vox");
    }
    pumpFor (300);
    EXPECT_NE (editor->getRoomAssets(), nullptr);
    EXPECT_TRUE (view.currentRenderer().getPicture().isValid()) << "the room's picture was built and swapped in";
    testsupport::drawOffScreen (*editor, juce::Colours::black, "editor-four-tracks.png");

    // The rail shows the own track from the start.
    EXPECT_TRUE (editor->getSourceRail().isVisible());
    EXPECT_EQ (editor->getSourceRail().getSource(), own);

    // STAGE -> PLAN on the header bar, pressed and released over the key.
    auto& header = editor->getHeaderBar();
    const auto planKey = header.getLayout().zones[(size_t) header::zone::plan].getCentre();
    header.mouseDown (ui::testing::mouseAt (header, planKey));
    header.mouseUp (ui::testing::mouseAt (header, planKey));
    EXPECT_EQ (view.viewKind(), PLAN);
    pumpFor (600);
    testsupport::drawOffScreen (*editor, juce::Colours::black, "editor-four-tracks-plan.png");

    // One turn of the rail's first knob changes the own track only, as one undo step.
    const char* id = kRailKnobs[0].parameterId;
    const float before = plain (tracks[0], id), otherBefore = plain (tracks[1], id);
    auto& knob = editor->getSourceRail().unit (0).knob;
    const juce::Point<float> centre (knob.getWidth() * 0.5f, knob.getHeight() * 0.5f);
    knob.mouseDown (ui::testing::mouseAt (knob, centre));
    knob.mouseDrag (ui::testing::mouseAt (knob, centre.translated (0.0f, 60.0f)));
    knob.mouseUp (ui::testing::mouseAt (knob, centre.translated (0.0f, 60.0f)));
    EXPECT_TRUE (pumpUntil ([&] { return plain (tracks[0], id) != before; }));
    EXPECT_EQ (plain (tracks[1], id), otherBefore);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
    EXPECT_TRUE (pumpUntil ([&] { return plain (tracks[0], id) == before; }));

    // The smallest size keeps the layout's proportions.
    editor->setBoundsConstrained ({ 0, 0, 1000, 500 });
    EXPECT_EQ (editor->getSourceRail().getBounds(), editorLayout (1152, 720, true).rail);
    pumpFor (600);
    testsupport::drawOffScreen (*editor, juce::Colours::black, "editor-four-tracks-small.png");

    editor.reset();
    EXPECT_EQ (tracks[0].getActiveEditor(), nullptr);
    ::unsetenv ("SENNWICK_STAGE_ASSETS");
}

TEST (EditorStage, EachRoomIsSearchedOncePerChange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    test::StageFixture fixture;
    test::StageFixture::writeRoom (fixture.folder ("room0"), 0);
    test::StageFixture::writeRoom (fixture.folder ("room4"), 4);
    const auto log = fixture.root.getChildFile ("search.log");
    // Nothing outside the fixture may answer for the missing room.
    const auto home = fixture.folder ("home");
    const char* const names[] { "SENNWICK_STAGE_ASSETS", "SENNWICK_STAGE_LOG", "HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS" };
    const juce::String values[] { fixture.root.getFullPathName(), log.getFullPathName(), home.getFullPathName(),
                                  home.getFullPathName(), home.getFullPathName() };
    for (int i = 0; i < 5; ++i)
        ::setenv (names[i], values[i].toRawUTF8(), 1);
    const auto searches = [&] { return juce::StringArray::fromLines (log.loadFileAsString().trim()).size(); };
    {
        SennwickAudioProcessor processor;
        SennwickAudioProcessorEditor editor (processor);
        double now = 50.0;
        const auto frames = [&] (int n) {
            for (int i = 0; i < n; ++i)
                editor.refreshFrame (now += 0.02);
        };

        frames (1);
        EXPECT_EQ (editor.getCurrentRoom(), 0);
        EXPECT_NE (editor.getRoomAssets(), nullptr) << "the first frame has room 0's art";
        EXPECT_EQ (searches(), 1);

        // Room 2 is not installed: looked for once, then remembered, while the model goes on.
        editor.getModel().setGlobal ("room", 2.0f);
        frames (10);
        EXPECT_EQ (editor.getCurrentRoom(), 2);
        EXPECT_EQ (editor.getRoomAssets(), nullptr);
        EXPECT_EQ (searches(), 2);
        ASSERT_TRUE (editor.getModel().moveSource (processor.stageMember().uuid(), 0.5f, 0.5f));
        frames (40);
        EXPECT_EQ (searches(), 2);
        EXPECT_NEAR (editor.getStageView().sourceViews().front().source.x, 0.5f, 0.05f) << "the move eases in without art";

        editor.getModel().setGlobal ("room", 4.0f);
        frames (3);
        EXPECT_EQ (editor.getCurrentRoom(), 4);
        EXPECT_NE (editor.getRoomAssets(), nullptr);
        EXPECT_EQ (searches(), 3);
        EXPECT_TRUE (editor.getStageView().isBuilding() || editor.getStageView().currentRenderer().getPicture().isValid());
    }
    for (const auto* name : names)
        ::unsetenv (name);
}
