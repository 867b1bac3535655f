/*
 * Checks that each edit of the stage sends the right commands and can be undone and redone. Edits
 * of peers are read back as posted commands, where type 1 sets a value, 2 begins a touch and 3
 * ends it; edits of the own source show up in the processor instead. The tests cover single moves,
 * group moves, animated drags, drags that hold the level through a probe, and parameter gestures.
 * Taking the posted commands also empties the queue, so many tests do it once just to drop what
 * the setup sent.
 */
#include "core/support/StageModelFixture.h"

#include <cmath>

using namespace sennwick;
using namespace sennwick::stage;
using namespace sennwick::stage::testing;

namespace
{
class StageEdits : public StageModelFixture
{
protected:
    /** Peers 1 .. n at the given positions, and the model over them. */
    StageModel& stageWith (std::initializer_list<std::pair<float, float>> positions)
    {
        // Peers are numbered from 1 in the order of the list, so uuidNumber (n) names the n-th
        // position given.
        std::uint8_t n = 1;
        for (const auto& [x, z] : positions)
        {
            auto r = peerRecord (n++);
            r.setX (x);
            r.setZ (z);
            addPeer (r);
        }
        return model();
    }

    /** The set commands of a list, as (target, id, plain value). */
    static std::vector<Posted> setsOf (const std::vector<Posted>& list)
    {
        std::vector<Posted> sets;
        for (const auto& p : list)
            if (p.type == 1)
                sets.push_back (p);
        return sets;
    }

    // Brings a recorded step into the form of a posted command, so that expectSet can check the
    // undo list and the sent commands alike.
    static Posted decoded (const EditStep& step) { return decode (step.target, step.command); }
};

// The tolerance of 0.00001 is little more than one float step at 100, the largest value checked
// with it, so it forgives rounding and nothing else.
void expectSet (const Posted& p, const Uuid& target, const char* id, float value)
{
    EXPECT_EQ (p.target, target);
    EXPECT_EQ (p.type, 1);
    EXPECT_EQ (p.id, id);
    EXPECT_NEAR (p.value, value, 1e-5f) << id;
}
} // namespace

//==============================================================================
TEST_F (StageEdits, MoveSourceClampsNamesAndUndoes)
{
    auto& m = stageWith ({ { 0.2f, 0.3f } });
    const auto peer = uuidNumber (1);

    // The stage runs from -1 to 1 in x and from 0 to 1 in z. The clamped values are what is sent,
    // what the model shows at once, and what redo sends again.
    EXPECT_TRUE (m.moveSource (peer, 1.5f, -0.2f));
    auto sent = takePosted();
    ASSERT_EQ (sent.size(), 2u);
    expectSet (sent[0], peer, "x", 1.0f);
    expectSet (sent[1], peer, "z", 0.0f);
    EXPECT_EQ (m.getUndoList().back().name, "Move source");
    EXPECT_FLOAT_EQ (m.findSource (peer)->x, 1.0f);

    m.undo();
    sent = takePosted();
    ASSERT_EQ (sent.size(), 2u);
    expectSet (sent[0], peer, "x", 0.2f);
    expectSet (sent[1], peer, "z", 0.3f);
    EXPECT_TRUE (m.getUndoList().empty());
    EXPECT_EQ (m.getRedoList().size(), 1u);

    m.redo();
    sent = takePosted();
    ASSERT_EQ (sent.size(), 2u);
    expectSet (sent[0], peer, "x", 1.0f);
    EXPECT_EQ (m.getUndoList().size(), 1u);
    EXPECT_TRUE (m.getRedoList().empty());

    // An unknown source is refused with false, and neither the queue nor the undo list changes.
    EXPECT_FALSE (m.moveSource (uuidNumber (9), 0.0f, 0.0f));
    EXPECT_TRUE (takePosted().empty());
    EXPECT_EQ (m.getUndoList().size(), 1u);
}

TEST_F (StageEdits, MoveOfANamedOwnSourceIsAppliedAtOnce)
{
    // The name has to be published before the model is made for the edit to carry it. A source
    // without a name gives the plain "Move source" seen in the test above.
    processor.withDocument ([] (StageDocument& d) { d.name = "Lead Vox"; });
    member().publish();
    auto& m = model();
    m.moveSource (own, -0.4f, 0.7f);
    EXPECT_EQ (m.getUndoList().back().name, "Move Lead Vox");
    EXPECT_NEAR (processor.plain ("x"), -0.4f, 1e-5f);
    EXPECT_NEAR (processor.plain ("z"), 0.7f, 1e-5f);
    // The own source is set directly in the processor, so no command goes out for it.
    EXPECT_TRUE (takePosted().empty());
}

TEST_F (StageEdits, UndoListIsCappedAt100AndANewEditEmptiesRedo)
{
    auto& m = stageWith ({ { 0.0f, 0.5f } });
    const auto peer = uuidNumber (1);
    // Successive moves of one source are not merged: each makes its own edit, which is how 101
    // calls reach the cap.
    for (int i = 1; i <= 101; ++i)
        m.moveSource (peer, (float) i * 0.001f, 0.5f);
    ASSERT_EQ (m.getUndoList().size(), 100u);
    // The first edit (from 0 to 0.001) is gone: the oldest left starts from 0.001.
    EXPECT_NEAR (decoded (m.getUndoList().front().inverse[0]).value, 0.001f, 1e-5f);

    for (int i = 0; i < 100; ++i)
        m.undo();
    takePosted();
    m.undo(); // nothing left
    EXPECT_TRUE (takePosted().empty());
    EXPECT_EQ (m.getRedoList().size(), 100u);

    // One redo leaves 1 edit to undo and 99 to redo. The new move then makes it 2 and 0, so the
    // redo after it has nothing to do and the count stays at 2.
    m.redo();
    EXPECT_EQ (m.getUndoList().size(), 1u);
    m.moveSource (peer, 0.9f, 0.5f);
    EXPECT_TRUE (m.getRedoList().empty());
    m.redo();
    EXPECT_EQ (m.getUndoList().size(), 2u);
}

TEST_F (StageEdits, MoveSelectionClampTable)
{
    struct Row
    {
        float dx, dz, expectedDx, expectedDz;
    };
    // A group spanning x -0.8 .. 0.6, z 0.2 .. 0.7.
    for (const auto row : { Row { 1.0f, 0.0f, 0.4f, 0.0f }, Row { -1.0f, 0.0f, -0.2f, 0.0f },
                            Row { 0.0f, -1.0f, 0.0f, -0.2f }, Row { 0.0f, 1.0f, 0.0f, 0.3f },
                            Row { 0.1f, 0.1f, 0.1f, 0.1f } })
    {
        // Ten times dx plus dz gives a different number for each row, so a failure can be told
        // apart.
        SCOPED_TRACE (row.dx * 10 + row.dz);
        snapshot.clear();
        stageModel.reset();
        auto& m = stageWith ({ { -0.8f, 0.2f }, { 0.6f, 0.7f }, { 0.0f, 0.5f } });
        takePosted();
        // Uuid 7 is not on the stage. It is passed over and the others still move, which gives
        // four commands for two sources.
        m.moveSelection ({ uuidNumber (1), uuidNumber (2), uuidNumber (7) }, row.dx, row.dz);
        const auto sent = setsOf (takePosted());
        ASSERT_EQ (sent.size(), 4u);
        expectSet (sent[0], uuidNumber (1), "x", -0.8f + row.expectedDx);
        expectSet (sent[1], uuidNumber (1), "z", 0.2f + row.expectedDz);
        expectSet (sent[2], uuidNumber (2), "x", 0.6f + row.expectedDx);
        expectSet (sent[3], uuidNumber (2), "z", 0.7f + row.expectedDz);
        EXPECT_EQ (m.getUndoList().back().name, "Move group");
        EXPECT_NEAR (m.findSource (uuidNumber (3))->x, 0.0f, 1e-6f); // not selected
    }

    // Fetched again because the reference inside the loop has gone out of scope. The model itself
    // is still the one of the last row, with all three peers.
    auto& m = model();
    m.moveSelection ({ uuidNumber (3) }, 0.1f, 0.0f);
    EXPECT_EQ (m.getUndoList().back().name, "Move");
    const auto before = m.getUndoList().size();
    // With no known source in the selection no edit is recorded. A drag behaves differently: one
    // of unknown sources still leaves an empty edit.
    m.moveSelection ({ uuidNumber (9) }, 0.1f, 0.0f);
    EXPECT_EQ (m.getUndoList().size(), before);
}

//==============================================================================
TEST_F (StageEdits, DragOffsetClampTable)
{
    struct Row
    {
        float dx, dz, expectedDx, expectedDz;
    };
    // The limits are found as for a group move, on each axis by itself. An offset that is not a
    // number counts as 0 on its own axis only: the last row still moves z by 0.05.
    for (const auto row : { Row { 1.0f, 0.0f, 0.4f, 0.0f }, Row { 0.0f, -1.0f, 0.0f, -0.2f },
                            Row { -2.0f, 2.0f, -0.2f, 0.3f }, Row { NAN, 0.05f, 0.0f, 0.05f } })
    {
        SCOPED_TRACE (row.dx);
        snapshot.clear();
        stageModel.reset();
        auto& m = stageWith ({ { -0.8f, 0.2f }, { 0.6f, 0.7f } });
        ASSERT_TRUE (m.beginDrag ({ uuidNumber (1), uuidNumber (2) }));
        m.setDragOffset (row.dx, row.dz);
        // Drops the begin-touches, so that the count below covers the end of the drag alone.
        takePosted();
        m.endDrag();
        const auto sent = takePosted();
        // Per source: set x, set z, end-touch x, end-touch z.
        ASSERT_EQ (sent.size(), 8u);
        expectSet (sent[0], uuidNumber (1), "x", -0.8f + row.expectedDx);
        expectSet (sent[1], uuidNumber (1), "z", 0.2f + row.expectedDz);
        EXPECT_EQ (sent[2].type, 3);
        EXPECT_EQ (sent[3].type, 3);
        expectSet (sent[4], uuidNumber (2), "x", 0.6f + row.expectedDx);
        expectSet (sent[5], uuidNumber (2), "z", 0.7f + row.expectedDz);
        EXPECT_EQ (m.getUndoList().back().name, "Drag group");
        EXPECT_FALSE (m.isDragActive());
    }
}

TEST_F (StageEdits, AnimateEasesTowardTheTarget)
{
    struct Row
    {
        float dt;
        float share; // of the remaining way
    };
    // The share covered in a step is 1 - exp (-dt / 0.04). A frame of 1/60 s gives 1 - exp
    // (-0.4167) = 0.3408, so with an offset of 0.5 the source gets to about 0.17. A step of no
    // length covers nothing and must send nothing.
    for (const auto row : { Row { 0.0f, 0.0f }, Row { 1.0f / 60.0f, 0.3408f }, Row { 0.1f, 0.9179f } })
    {
        SCOPED_TRACE (row.dt);
        snapshot.clear();
        stageModel.reset();
        auto& m = stageWith ({ { 0.0f, 0.5f } });
        m.beginDrag ({ uuidNumber (1) });
        auto sent = takePosted();
        ASSERT_EQ (sent.size(), 2u); // begin-touches on x and z
        EXPECT_EQ (sent[0].type, 2);
        EXPECT_EQ (sent[0].id, "x");
        EXPECT_EQ (sent[1].id, "z");

        m.setDragOffset (0.5f, 0.0f);
        m.animate (row.dt);
        sent = takePosted();
        if (row.share == 0.0f)
        {
            EXPECT_TRUE (sent.empty());
            continue;
        }
        // The time constant is 0.04 s: 34 % of the way in a 60 Hz frame, 92 % in 0.1 s.
        const auto exact = (float) (1.0 - std::exp (-(double) row.dt / 0.04));
        EXPECT_NEAR (exact, row.share, 1e-4f);
        ASSERT_EQ (sent.size(), 1u); // z does not move: nothing sent for it
        expectSet (sent[0], uuidNumber (1), "x", 0.5f * exact);
        EXPECT_NEAR (m.getDragEntries()[0].currentX, 0.5f * row.share, 1e-4f);
    }
}

TEST_F (StageEdits, ASourceAtRestCostsNoCommands)
{
    auto& m = stageWith ({ { 0.0f, 0.5f } });
    m.beginDrag ({ uuidNumber (1) });
    m.setDragOffset (0.2f, 0.0f);
    // Each step leaves exp (-2.5), about 8 %, of the way. After eight steps the rest is near
    // 0.0000000004, less than a float can tell at 0.2, so the value stops changing long before the
    // 200 are done. The drag is still open when the last animate is checked.
    for (int i = 0; i < 200; ++i)
        m.animate (0.1f);
    takePosted();
    m.animate (0.1f);
    EXPECT_TRUE (takePosted().empty());
}

TEST_F (StageEdits, EndOfDragWithoutAnimateRecordsTheTarget)
{
    auto& m = stageWith ({ { 0.1f, 0.4f } });
    m.beginDrag ({ uuidNumber (1) });
    m.setDragOffset (0.3f, 0.2f);
    // Without any animate the source has not started to move, so the end of the drag has to jump
    // to the target: 0.1 + 0.3 in x and 0.4 + 0.2 in z. The inverse holds the position at the
    // beginning of the drag.
    m.endDrag();
    const auto& edit = m.getUndoList().back();
    EXPECT_EQ (edit.name, "Drag");
    ASSERT_EQ (edit.steps.size(), 2u);
    expectSet (decoded (edit.steps[0]), uuidNumber (1), "x", 0.4f);
    expectSet (decoded (edit.steps[1]), uuidNumber (1), "z", 0.6f);
    expectSet (decoded (edit.inverse[0]), uuidNumber (1), "x", 0.1f);
    EXPECT_NEAR (m.findSource (uuidNumber (1))->x, 0.4f, 1e-6f);

    // A drag with no offset is still recorded; one of unknown sources records "Drag".
    m.beginDrag ({ uuidNumber (1) });
    m.endDrag();
    EXPECT_EQ (m.getUndoList().size(), 2u);
    // Unknown sources still open a drag, only without entries, while an empty selection opens none
    // and returns false.
    EXPECT_TRUE (m.beginDrag ({ uuidNumber (9) }));
    EXPECT_TRUE (m.getDragEntries().empty());
    m.endDrag();
    EXPECT_EQ (m.getUndoList().back().name, "Drag");
    EXPECT_TRUE (m.getUndoList().back().steps.empty());
    EXPECT_FALSE (m.beginDrag ({}));
}

TEST_F (StageEdits, SecondBeginDragClosesTheFirstAsItsOwnEdit)
{
    auto& m = stageWith ({ { 0.1f, 0.4f }, { -0.1f, 0.4f } });
    m.beginDrag ({ uuidNumber (1) });
    m.setDragOffset (0.1f, 0.0f);
    // The first drag is ended and recorded before the second one begins. The second is still open
    // here, so the list has one edit and the entries hold only the new source.
    m.beginDrag ({ uuidNumber (2) });
    ASSERT_EQ (m.getUndoList().size(), 1u);
    EXPECT_EQ (m.getUndoList()[0].name, "Drag");
    ASSERT_EQ (m.getDragEntries().size(), 1u);
    EXPECT_EQ (m.getDragEntries()[0].uuid, uuidNumber (2));
}

//==============================================================================
class StageLevelHold : public StageEdits
{
protected:
    /** A probe whose gain rises by 3 dB for every 0.1 of x. */
    void installProbe (StageModel& m)
    {
        m.probe = [this] (const Source&, float x, float) { ++probeCalls; return 30.0f * x; };
    }
    int probeCalls = 0;
};

TEST_F (StageLevelHold, OutputFollowsTheProbeAndIsTakenBackByUndo)
{
    // The probe reads 0 dB at the first source and 15 dB at the second. Both must end at +3 dB
    // after moving by 0.1, which shows that output follows the change since the drag began and not
    // the reading itself.
    auto& m = stageWith ({ { 0.0f, 0.5f }, { 0.5f, 0.5f } });
    installProbe (m);
    m.holdLevel = true;
    m.beginDrag ({ uuidNumber (1), uuidNumber (2) });
    m.setDragOffset (0.1f, 0.0f);
    takePosted();

    m.animate (10.0f); // the whole way in one step: b is 1 to within a float
    auto sent = takePosted();
    // Per source: set x, begin-touch output, set output +3 dB.
    ASSERT_EQ (sent.size(), 6u);
    expectSet (sent[0], uuidNumber (1), "x", 0.1f);
    EXPECT_EQ (sent[1].type, 2);
    EXPECT_EQ (sent[1].id, "output");
    expectSet (sent[2], uuidNumber (1), "output", 3.0f);
    expectSet (sent[5], uuidNumber (2), "output", 3.0f);

    // The gain keeps rising beyond what output can give: held at 12 dB.
    m.setDragOffset (0.5f, 0.0f);
    m.animate (10.0f);
    sent = setsOf (takePosted());
    expectSet (sent[1], uuidNumber (1), "output", 12.0f);
    EXPECT_FLOAT_EQ (m.getDragEntries()[0].heldOutput, 12.0f);

    m.endDrag();
    sent = takePosted();
    // The output was last set by animate and is not sent again at the end; only its touch is
    // closed.
    ASSERT_EQ (sent.size(), 10u); // per source: x, z, end x, end z, end output
    EXPECT_EQ (sent[4].type, 3);
    EXPECT_EQ (sent[4].id, "output");

    m.undo();
    sent = takePosted();
    // Three values per source: x, z and output go back in the same undo, so the position and the
    // level cannot come apart.
    ASSERT_EQ (sent.size(), 6u);
    expectSet (sent[0], uuidNumber (1), "x", 0.0f);
    expectSet (sent[2], uuidNumber (1), "output", 0.0f);
    expectSet (sent[3], uuidNumber (2), "x", 0.5f);
    expectSet (sent[5], uuidNumber (2), "output", 0.0f);
}

TEST_F (StageLevelHold, NothingWithLevelLockOnWithoutShiftOrWithoutProbe)
{
    struct Row
    {
        const char* what;
        bool hold, probe;
        float levelLock;
    };
    // Each row fails just one of the three conditions for holding the level and meets the other
    // two, so each condition is shown to be enough to stop it.
    for (const auto& row : { Row { "level lock on", true, true, 1.0f }, Row { "shift up", false, true, 0.0f },
                             Row { "no probe", true, false, 0.0f } })
    {
        SCOPED_TRACE (row.what);
        snapshot.clear();
        stageModel.reset();
        auto r = peerRecord (1);
        // Global 6 is the level lock; it has to be in the record before the model is made.
        r.setGlobal (6, row.levelLock);
        addPeer (r);
        auto& m = model();
        if (row.probe)
            installProbe (m);
        m.holdLevel = row.hold;
        m.beginDrag ({ uuidNumber (1) });
        m.setDragOffset (0.3f, 0.0f);
        m.animate (10.0f);
        m.endDrag();
        for (const auto& p : takePosted())
            EXPECT_NE (p.id, "output");
        // Only x and z are recorded. A held level would have added output as a third step.
        EXPECT_EQ (m.getUndoList().back().steps.size(), 2u);
    }
}

TEST_F (StageLevelHold, ReleasingShiftDropsTheReference)
{
    auto& m = stageWith ({ { 0.0f, 0.5f } });
    installProbe (m);
    m.holdLevel = true;
    m.beginDrag ({ uuidNumber (1) });
    m.setDragOffset (0.1f, 0.0f);
    m.animate (10.0f); // +3 dB
    m.holdLevel = false;
    m.setDragOffset (0.3f, 0.0f);
    m.animate (10.0f); // no hold: the gain change here is not followed
    // Letting go of the hold forgets the reading that later changes are measured from, but keeps
    // the 3 dB already given. Had the old reference at 0 been kept, the output would come to 12 dB
    // at 0.4 instead of 6.
    EXPECT_FALSE (m.getDragEntries()[0].probeTaken);
    m.holdLevel = true;
    m.setDragOffset (0.4f, 0.0f);
    m.animate (10.0f); // a fresh reference at 0.3: +3 dB more
    EXPECT_NEAR (m.getDragEntries()[0].heldOutput, 6.0f, 1e-3f);
}

//==============================================================================
TEST_F (StageEdits, SetParameterOf)
{
    auto& m = stageWith ({ { 0.0f, 0.5f } });
    // Setting the value a source already has is not an edit: nothing is sent and nothing can be
    // undone.
    m.setParameterOf (uuidNumber (1), "width", 100.0f, "Width"); // already 100
    EXPECT_TRUE (takePosted().empty());
    EXPECT_TRUE (m.getUndoList().empty());

    m.setParameterOf (uuidNumber (1), "width", 40.0f, "Width");
    auto sent = takePosted();
    // A single set command without touches, unlike the gesture in the next test. The last argument
    // becomes the name of the edit.
    ASSERT_EQ (sent.size(), 1u);
    expectSet (sent[0], uuidNumber (1), "width", 40.0f);
    EXPECT_EQ (m.getUndoList().back().name, "Width");
    EXPECT_FLOAT_EQ (m.findSource (uuidNumber (1))->width, 40.0f);
    m.undo();
    sent = takePosted();
    expectSet (sent[0], uuidNumber (1), "width", 100.0f);

    m.setParameterOf (uuidNumber (9), "width", 10.0f, "Width");
    EXPECT_TRUE (takePosted().empty());
}

TEST_F (StageEdits, ParameterGesture)
{
    auto& m = stageWith ({ { 0.0f, 0.5f } });
    // However many updates it gets, a gesture makes one edit. Its inverse is the value at the
    // beginning, 0, and not the 20 passed on the way.
    m.beginParameterDrag (uuidNumber (1), "aim");
    m.updateParameterDrag (20.0f);
    m.updateParameterDrag (20.0f); // unchanged: nothing sent
    m.updateParameterDrag (35.0f);
    m.commitParameterDrag();
    auto sent = takePosted();
    ASSERT_EQ (sent.size(), 4u);
    EXPECT_EQ (sent[0].type, 2);
    expectSet (sent[1], uuidNumber (1), "aim", 20.0f);
    expectSet (sent[2], uuidNumber (1), "aim", 35.0f);
    EXPECT_EQ (sent[3].type, 3);
    EXPECT_EQ (m.getUndoList().back().name, "Change aim");
    expectSet (decoded (m.getUndoList().back().inverse[0]), uuidNumber (1), "aim", 0.0f);
    EXPECT_FLOAT_EQ (m.findSource (uuidNumber (1))->aim, 35.0f);
    EXPECT_FALSE (m.getParameterDrag().active);

    // Back where it began: the end-touch goes out, no edit is recorded.
    m.beginParameterDrag (uuidNumber (1), "aim");
    // The values on the way are still sent, so the touch has to be closed even though start and
    // end are both 35 and there is nothing to undo.
    m.updateParameterDrag (50.0f);
    m.updateParameterDrag (35.0f);
    m.commitParameterDrag();
    sent = takePosted();
    EXPECT_EQ (sent.back().type, 3);
    EXPECT_EQ (m.getUndoList().size(), 1u);

    // Opening a second gesture closes the first.
    m.beginParameterDrag (uuidNumber (1), "air");
    m.updateParameterDrag (120.0f);
    m.beginParameterDrag (uuidNumber (1), "erTrim");
    EXPECT_EQ (m.getUndoList().back().name, "Change air");
    EXPECT_EQ (m.getParameterDrag().id, "erTrim");

    // The id is taken by its bytes: a view that ends inside a longer text keeps only its own.
    const char text[] = "\xc3\xa9\xc3\xa9";
    // The view covers two of the four bytes, which is one whole character. Reading on to the
    // terminating null would give both characters.
    m.beginParameterDrag (uuidNumber (1), std::string_view (text, 2));
    EXPECT_EQ (m.getParameterDrag().id, juce::String::fromUTF8 ("\xc3\xa9"));
}
