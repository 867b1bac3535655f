// Two processors in one process on the real peers hub, driven by the message loop: the stage
// model of one edits the other's track through the hub, and undo takes it back.
#include "core/plugin/SennwickAudioProcessor.h"
#include "core/support/LiveStage.h"
#include "core/model/StageModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace sennwick;
using namespace sennwick::testsupport;
using namespace std::chrono_literals;

namespace
{
bool near (float a, float b)
{
    return std::abs (a - b) < 1e-3f;
}
} // namespace

TEST (StageModelEndToEnd, AnEditFromOneModelMovesTheOtherTrackAndUndoMovesItBack)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto a = createAsAHostWould();
    auto b = createAsAHostWould();
    ASSERT_TRUE (pumpUntil ([&] { return a->stageMember().membersSeen() == 2 && b->stageMember().membersSeen() == 2; }));
    // Past the automatic placement of new instances, which would move the track itself.
    pumpUntil ([] { return false; }, 1200ms);

    stage::StageModel model (a->stageMember(), {});
    const auto target = b->stageMember().uuid();
    ASSERT_TRUE (pumpUntil ([&] { model.refresh(); return model.findSource (target) != nullptr; }));
    ASSERT_EQ (model.getSources().size(), 2u);
    EXPECT_TRUE (model.findSource (a->stageMember().uuid())->isOwn);

    const float startX = plain (*b, "x"), startZ = plain (*b, "z");
    const float newX = startX > 0.0f ? -0.6f : 0.6f, newZ = startZ > 0.5f ? 0.2f : 0.8f;
    ASSERT_TRUE (model.moveSource (target, newX, newZ));
    EXPECT_TRUE (pumpUntil ([&] { return near (plain (*b, "x"), newX) && near (plain (*b, "z"), newZ); }));
    // The model shows the move once the owner has published it.
    EXPECT_TRUE (pumpUntil ([&] { model.refresh(); return near (model.findSource (target)->x, newX); }));

    model.undo();
    EXPECT_TRUE (pumpUntil ([&] { return near (plain (*b, "x"), startX) && near (plain (*b, "z"), startZ); }));

    // A drag through the hub lands at its target, and the own track moves at once.
    const auto self = a->stageMember().uuid();
    const float ownX = plain (*a, "x");
    ASSERT_TRUE (pumpUntil ([&] { model.refresh(); return near (model.findSource (target)->x, startX); }));
    ASSERT_TRUE (model.beginDrag ({ target, self }));
    const float dx = std::max (ownX, startX) > 0.5f ? -0.1f : 0.1f;
    model.setDragOffset (dx, 0.0f);
    for (int frame = 0; frame < 5; ++frame)
    {
        model.animate (1.0f / 60.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (16);
    }
    model.endDrag();
    EXPECT_NEAR (plain (*a, "x"), ownX + dx, 1e-3f);
    EXPECT_TRUE (pumpUntil ([&] { model.animate (1.0f / 60.0f); return near (plain (*b, "x"), startX + dx); }));
    EXPECT_EQ (model.getUndoList().back().name, "Drag group");
}
