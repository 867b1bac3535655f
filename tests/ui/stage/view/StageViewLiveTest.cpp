// Four processors on the process's real peers hub, driven by the message loop as a host would
// drive them, and the stage view of the first one's editor model: the view shows all four where
// their engines put them, lit by what they play, and a drag and an arrow key in the view move
// the other tracks.
#include "ui/stage/view/StageView.h"

#include "core/model/StageModel.h"
#include "core/plugin/SennwickAudioProcessor.h"
#include "core/support/LiveStage.h"
#include "ui/stage/picture/StageRenderer.h"
#include "ui/stage/view/StageHitTest.h"
#include "ui/stage/support/FramedRoom.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sennwick;
using namespace sennwick::testsupport;
using namespace std::chrono_literals;

namespace
{
// Holds the four tracks, the model and view of the first one, and a simulated clock. Tests first
// call showArt, then settled, and only then read readouts or pictures, because the view builds its
// picture over several frames.
class StageViewLive : public ::testing::Test
{
protected:
    StageViewLive()
    {
        for (int i = 0; i < 4; ++i)
            tracks.push_back (createAsAHostWould());
        // Placement and messages depend on the members knowing each other, so nothing else is
        // created until all four count four members.
        EXPECT_TRUE (pumpUntil ([&] {
            return std::all_of (tracks.begin(), tracks.end(), [] (auto& t) { return t->stageMember().membersSeen() == 4; });
        })) << "the four instances did not all see each other";
        // The condition is never true, so this simply runs the message loop for 1.2 seconds.
        // Without the wait, automatic placement could move a source in the middle of a test.
        pumpUntil ([] { return false; }, 1200ms); // past the automatic placement of new instances
        model = std::make_unique<stage::StageModel> (tracks[0]->stageMember(), stage::StageModel::PostFunction {});
        view = std::make_unique<ui::StageView> (*model, tracks[0]->stageMember().uuid());
        view->setSize (960, 540);
    }

    // The view refers to the model, and the model to the first track's stage member, so they go in
    // that order before the tracks. The temporary room folder is deleted last.
    ~StageViewLive() override
    {
        view.reset();
        model.reset();
        tracks.clear();
        framed.deleteRecursively();
    }

    void showArt (const juce::File& roomFolder)
    {
        view->setRoomArt (std::make_shared<ui::StageAssets> (ui::loadStageAssets (roomFolder)), ui::roomLook (nullptr));
    }

    /** One display frame: each track plays a block of its tone (or silence), the message loop
        runs the members' timers, the view updates. */
    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            for (size_t t = 0; t < tracks.size(); ++t)
            {
                juce::AudioBuffer<float> block (2, 512);
                // Track 0 plays at -8 dB and each later one 6 dB lower, so the fourth is at -26
                // dB. Without playing, the gain is 0 and the block is silent.
                const float gain = playing ? std::pow (10.0f, (-8.0f - 6.0f * (float) t) / 20.0f) : 0.0f;
                for (int s = 0; s < block.getNumSamples(); ++s)
                {
                    // The tones are multiples of one base frequency, so the tracks differ in pitch
                    // as well as level.
                    const float v = gain * std::sin ((float) (phase + s) * 0.0575f * (float) (t + 1));
                    block.setSample (0, s, v);
                    block.setSample (1, s, v);
                }
                juce::MidiBuffer midi;
                tracks[t]->processBlock (block, midi);
            }
            // Advanced once all tracks have played, so they share the same start sample and their
            // tones run on without a jump between blocks.
            phase += 512;
            // The view's time moves by exactly 1/60 s per frame, however long the loop really
            // takes, which keeps fades and easing repeatable.
            view->update (now += 1.0 / 60.0);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }

    // Each try runs a whole frame, since the view is updated only from frames(). Four sources, no
    // build in progress and a picture that exists are needed together.
    bool settled()
    {
        return pumpUntil ([&] {
            frames (1);
            return view->sourceViews().size() == 4 && ! view->isBuilding() && ! view->currentRenderer().getPicture().isNull();
        });
    }

    void showKind (ui::StageViewKind kind)
    {
        view->setViewKind (kind);
        // The new kind must have reached the renderer's inputs, not just the view's setting,
        // before coordinates from its camera mean anything. The 30 frames afterwards give half a
        // second of view time to settle.
        EXPECT_TRUE (pumpUntil ([&] { frames (1); return view->currentRenderer().getInputs().viewKind == kind && ! view->isBuilding(); }))
            << "the view did not show kind " << (int) kind;
        frames (30);
    }

    // Projects the source's x and y at the surface height, not at the source's own height, and
    // returns component coordinates. The source must already have a readout, as the optional is
    // dereferenced directly; a point that cannot be projected comes back as (0, 0).
    juce::Point<float> floorPoint (const stage::Uuid& uuid) const
    {
        const auto& r = view->currentRenderer();
        const auto& in = r.getInputs();
        const ui::StageGeometry geometry { &r.getCamera(), in.scale, in.assets.get(), in.viewKind };
        const auto readout = *view->readoutOf (uuid);
        return geometry.toComponent (readout.sourcePosition.x, readout.sourcePosition.y, geometry.surfaceZ())
            .value_or (juce::Point<float> {});
    }

    juce::Image picture (const juce::String& name)
    {
        const auto image = view->createComponentSnapshot (view->getLocalBounds());
        const juce::File shot ("/tmp/shots/" + name);
        shot.getParentDirectory().createDirectory();
        // A juce::FileOutputStream appends to an existing file, so an older picture has to go
        // first.
        shot.deleteFile();
        juce::FileOutputStream out (shot);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return image;
    }

    // Declared first so that it is destroyed last: the processors, the model and the view need
    // JUCE's message manager while they live.
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<std::unique_ptr<SennwickAudioProcessor>> tracks;
    std::unique_ptr<stage::StageModel> model;
    std::unique_ptr<ui::StageView> view;
    const juce::File framed = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("sennwick-stage-view-live-" + juce::Uuid().toString());
    bool playing = false;
    int phase = 0;
    double now = 0.0;
};
} // namespace

TEST_F (StageViewLive, ADragAndAnArrowKeyMoveAnotherTrackThroughTheHub)
{
    showArt (test::writeFramedRoom (framed));
    ASSERT_TRUE (settled());
    showKind (ui::PLAN); // from above nothing stands in front of a floor point

    // The view belongs to track 0, so moving track 2 shows that the change really travels to
    // another instance.
    const auto target = tracks[2]->stageMember().uuid();
    const float startX = plain (*tracks[2], "x");
    const auto p = floorPoint (target);
    view->pointerDown (p, {});
    ASSERT_TRUE (view->drag().armed);
    for (int step = 1; step <= 8; ++step)
    {
        // Offsets are measured from the press point, not added up, so the drag ends 80 pixels to
        // the right. The first step of 10 already exceeds the drag threshold.
        view->pointerDragged (p + juce::Point<float> (10.0f * (float) step, 0.0f), {});
        frames (2);
    }
    view->pointerUp();
    EXPECT_EQ (model->getUndoList().back().name, "Drag");
    // The owning track applies the move when its messages are handled, so the parameter is polled
    // over frames and not read at once.
    EXPECT_TRUE (pumpUntil ([&] { frames (1); return plain (*tracks[2], "x") > startX + 0.05f; }))
        << "the owning instance's parameter moved: " << startX << " -> " << plain (*tracks[2], "x");

    // Read again after the drag, so that only the key press can account for the increase. No
    // selection is made in between: the key acts on the source the drag picked up.
    const float z = plain (*tracks[2], "z");
    EXPECT_TRUE (view->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (pumpUntil ([&] { frames (1); return plain (*tracks[2], "z") > z + 0.001f; }));
}

#ifdef SENNWICK_SOURCE_DIR
TEST_F (StageViewLive, PlayingTracksOnTheShippedRoomArtInBothViews)
{
    const auto room = juce::File (SENNWICK_SOURCE_DIR).getChildFile ("resources/stage/room0");
    if (! room.getChildFile ("cameras.json").existsAsFile())
        GTEST_SKIP() << "no room art in " << room.getFullPathName();

    playing = true;
    showArt (room);
    ASSERT_TRUE (settled());
    const auto selected = tracks[1]->stageMember().uuid();
    for (auto kind : { ui::STAGE, ui::PLAN })
    {
        showKind (kind);
        view->select (selected, false);
        frames (40);
        // No frame runs between the two snapshots, so glow and bodies are the same in both and a
        // difference comes from the selection alone.
        view->select (selected, true); // nothing selected until the next frame
        const auto plain = view->createComponentSnapshot (view->getLocalBounds());
        view->select (selected, false);
        const auto image = picture (kind == ui::STAGE ? "stage-view-room0-stage.png" : "stage-view-room0-plan.png");

        // Every body stands where the camera puts its floor point.
        const auto& r = view->currentRenderer();
        // The loop below pairs sprites and source views by index, so a wrong count has to stop the
        // test here.
        ASSERT_EQ (r.getSprites().size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            const auto& v = view->sourceViews()[i];
            EXPECT_GT (v.glow, 0.3f) << "lit by what it plays";
            // Sprite bounds are in picture pixels; dividing by the scale brings them to the
            // component coordinates that floorPoint returns.
            const auto bounds = r.getSprites()[i].solidBounds.toFloat() / r.getInputs().scale;
            const auto p = floorPoint (v.source.uuid);
            EXPECT_TRUE (bounds.expanded (3.0f).contains (p)) << "view " << kind << ": " << bounds.toString() << " / " << p.toString();
        }

        // The selected one is ringed: brighter somewhere on its ring than with another selected.
        const auto readout = *view->readoutOf (selected);
        const auto& in = r.getInputs();
        // The ring lies 0.08 m outside the source's pool, whose radius depends on its width.
        const double radius = in.look.poolRadius (ui::widthFactorOf (*model->findSource (selected))) + 0.08;
        const ui::StageGeometry geometry { &r.getCamera(), in.scale, in.assets.get(), in.viewKind };
        int ringed = 0;
        // Samples the circle every 5 degrees; points the camera cannot project are skipped.
        for (int a = 0; a < 72; ++a)
        {
            const double angle = juce::MathConstants<double>::twoPi * a / 72.0;
            const auto q = geometry.toComponent (readout.sourcePosition.x + radius * std::cos (angle),
                                                 readout.sourcePosition.y + radius * std::sin (angle), geometry.surfaceZ());
            if (! q)
                continue;
            float gain = 0.0f; // the one-pixel ring falls on either of two pixels
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    gain = std::max (gain, image.getPixelAt ((int) q->x + dx, (int) q->y + dy).getBrightness()
                                               - plain.getPixelAt ((int) q->x + dx, (int) q->y + dy).getBrightness());
            ringed += gain > 0.1f ? 1 : 0;
        }
        // More than a third of the 72 samples must be brighter, which leaves room for stretches of
        // the ring that are hidden or out of the picture.
        EXPECT_GT (ringed, 24) << "view " << kind;
    }
}
#endif
