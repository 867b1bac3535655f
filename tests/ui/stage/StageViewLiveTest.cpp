// Four processors on the process's real peers hub, driven by the message loop as a host would
// drive them, and the stage view of the first one's editor model: the view shows all four where
// their engines put them, and a drag and an arrow key in the view move the other tracks.
#include "ui/stage/StageView.h"

#include "core/model/StageModel.h"
#include "core/plugin/SennwickAudioProcessor.h"
#include "core/support/LiveStage.h"
#include "ui/stage/StageRenderer.h"
#include "ui/stage/support/FramedRoom.h"

#include <gtest/gtest.h>

using namespace sennwick;
using namespace sennwick::testsupport;
using namespace std::chrono_literals;

TEST (StageViewLive, FourTracksShownAndMovedThroughTheHub)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<std::unique_ptr<SennwickAudioProcessor>> tracks;
    for (int i = 0; i < 4; ++i)
        tracks.push_back (createAsAHostWould());
    ASSERT_TRUE (pumpUntil ([&] {
        return std::all_of (tracks.begin(), tracks.end(), [] (auto& t) { return t->stageMember().membersSeen() == 4; });
    }));
    pumpUntil ([] { return false; }, 1200ms); // past the automatic placement of new instances

    stage::StageModel model (tracks[0]->stageMember(), {});
    ui::StageView view (model, tracks[0]->stageMember().uuid());
    view.setSize (960, 540);
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("sennwick-stage-view-live-" + juce::Uuid().toString());
    view.setRoomArt (std::make_shared<ui::StageAssets> (ui::loadStageAssets (test::writeFramedRoom (root))),
                     ui::roomLook (nullptr));
    const struct Cleanup
    {
        juce::File folder;
        ~Cleanup() { folder.deleteRecursively(); } // plates are read when first drawn
    } cleanup { root };

    double now = 0.0;
    auto frames = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            view.update (now += 1.0 / 60.0);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    };
    ASSERT_TRUE (pumpUntil ([&] { frames (1); return view.sourceViews().size() == 4 && ! view.isBuilding()
                                                      && ! view.currentRenderer().getPicture().isNull(); }))
        << view.sourceViews().size() << " sources, building " << view.isBuilding() << ", model " << model.getSources().size();
    frames (20);
    ASSERT_EQ (view.currentRenderer().getSources().size(), 4u);

    const auto target = tracks[2]->stageMember().uuid();
    auto floorPoint = [&] (const stage::Uuid& uuid)
    {
        const auto& r = view.currentRenderer();
        const ui::StageGeometry geometry { &r.getCamera(), r.scale, r.assets.get(), r.viewKind };
        const auto readout = *view.readoutOf (uuid);
        return geometry.toComponent (readout.sourcePosition.x, readout.sourcePosition.y, 0.0).value_or (juce::Point<float> {});
    };
    for (const auto& s : view.sourceViews())
        EXPECT_TRUE (view.getLocalBounds().toFloat().contains (floorPoint (s.source.uuid))) << s.source.name;

    // Drag the third track 80 pixels to the right (in the plan from above nothing stands in
    // front of its floor point).
    view.setViewKind (ui::PLAN);
    ASSERT_TRUE (pumpUntil ([&] { frames (1); return view.currentRenderer().viewKind == ui::PLAN; }));
    frames (20);
    const float startX = plain (*tracks[2], "x");
    const auto p = floorPoint (target);
    view.pointerDown (p, {});
    ASSERT_TRUE (view.drag().armed) << "hit " << view.sourceAt (p) << " at " << p.toString() << ", x " << startX << ", z "
                                    << plain (*tracks[2], "z");
    for (int step = 1; step <= 8; ++step)
    {
        view.pointerDragged (p + juce::Point<float> (10.0f * (float) step, 0.0f), {});
        frames (2);
    }
    view.pointerUp();
    EXPECT_EQ (model.getUndoList().back().name, "Drag");
    EXPECT_TRUE (pumpUntil ([&] { frames (1); return plain (*tracks[2], "x") > startX + 0.05f; }))
        << "the owning instance's parameter moved: " << startX << " -> " << plain (*tracks[2], "x");

    // An arrow key moves the selected track and the picture follows it.
    const float z = plain (*tracks[2], "z");
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (pumpUntil ([&] { frames (1); return plain (*tracks[2], "z") > z + 0.001f; }));
    frames (20);

    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    const juce::File shot ("/tmp/shots/stage-view-live-plan.png");
    shot.getParentDirectory().createDirectory();
    shot.deleteFile();
    juce::FileOutputStream out (shot);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
