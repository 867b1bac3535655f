/*
 * Makes edits that reach several sources of the stage at once (a global, a resync, a seat drag, a
 * scene, a plot) and follows each to where it must show. The tests add peer records through the
 * fixture and make an edit through the model. They then compare the undo entry's steps and
 * inverse, the commands posted to the peers and the own processor's parameters. takePosted hands
 * over what was posted since its previous call, so tests also call it to drop earlier traffic
 * before they count. The own source stands first in the source list and gets no posted command,
 * which is why the posted counts are smaller than the step counts.
 */
#include "core/support/StageModelFixture.h"

using namespace sennwick;
using namespace sennwick::stage;
using namespace sennwick::stage::testing;

namespace
{
using StageWideEdits = StageModelFixture;

// Expects a command of type 1, the one that sets a value. The id goes into the failure message
// because many calls sit in loops or long runs of similar checks.
void expectSet (const Posted& p, const Uuid& target, const char* id, float value)
{
    EXPECT_EQ (p.target, target);
    EXPECT_EQ (p.type, 1);
    EXPECT_EQ (p.id, id);
    EXPECT_NEAR (p.value, value, 1e-4f) << id;
}

// Brings a recorded step into the form takePosted returns, so expectSet can check undo entries and
// sent commands alike.
Posted decoded (const EditStep& step)
{
    return decode (step.target, step.command);
}
} // namespace

TEST_F (StageWideEdits, SetGlobalOnEverySourceWithItsInverse)
{
    for (std::uint8_t n = 1; n <= 2; ++n)
    {
        auto r = peerRecord (n);
        // The room values end up as 0, 1 and 2 across the sources, so an inverse that stored one
        // old value for all of them would fail.
        r.setGlobal (0, (float) n);
        addPeer (r);
    }
    auto& m = model();
    ASSERT_EQ (m.getSources().size(), 3u);

    m.setGlobal ("room", 3.0f);
    const auto& edit = m.getUndoList().back();
    EXPECT_EQ (edit.name, "Room");
    ASSERT_EQ (edit.steps.size(), 3u);
    ASSERT_EQ (edit.inverse.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const auto& s = m.getSources()[(std::size_t) i];
        expectSet (decoded (edit.steps[(std::size_t) i]), s.uuid, "room", 3.0f);
        expectSet (decoded (edit.inverse[(std::size_t) i]), s.uuid, "room", (float) i); // own 0, peers 1 and 2
        EXPECT_EQ (s.globals[MemberRecord::Global::room], 3.0f);
    }
    EXPECT_NEAR (processor.plain ("room"), 3.0f, 1e-4f);
    // Three sources changed but two commands went out: the own source is set through its
    // processor.
    EXPECT_EQ (takePosted().size(), 2u);

    m.undo();
    EXPECT_NEAR (processor.plain ("room"), 0.0f, 1e-4f);
    auto sent = takePosted();
    ASSERT_EQ (sent.size(), 2u);
    // Peer 2 gets its own former 2 back, not the 0 of the own source.
    expectSet (sent[1], uuidNumber (2), "room", 2.0f);

    // The display names of the table.
    const std::pair<const char*, const char*> names[] { { "size", "Room Size" }, { "bright", "Brightness" },
                                                        { "amount", "Room Amount" }, { "seat", "Listener Seat" },
                                                        { "array", "Listener Array" } };
    for (const auto& [id, name] : names)
    {
        // The value is of no interest here and may lie outside a row's range, as 50 does for size,
        // which starts at 70. What counts is the name of the edit.
        m.setGlobal (id, 50.0f);
        EXPECT_EQ (m.getUndoList().back().name, name);
    }

    // None of these three ids is one of the six globals, so setGlobal must record nothing for
    // them.
    const auto edits = m.getUndoList().size();
    m.setGlobal ("levelLock", 1.0f);
    m.setGlobal ("output", 3.0f);
    m.setGlobal ("x", 0.5f);
    EXPECT_EQ (m.getUndoList().size(), edits);
}

TEST_F (StageWideEdits, ResyncDonorRule)
{
    struct Row
    {
        const char* what;
        std::uint32_t revision1, revision2;
        std::uint64_t start1, start2;
        // Number of the peer whose globals must be copied to the others.
        std::uint8_t winner;
    };
    // The own member started at t, before both peers in each row. Its low revision is therefore
    // what keeps it from becoming the donor.
    const auto t = member().startTime();
    for (const auto& row : { Row { "newest revision wins", 7, 9, t + 1, t + 2, 2 },
                             Row { "equal revisions: the older wins", 9, 9, t + 5, t + 2, 2 },
                             Row { "full tie: the earlier in the list", 9, 9, t + 5, t + 5, 1 } })
    {
        SCOPED_TRACE (row.what);
        // Each row starts with no peers and a new model. The own parameters are put back by the
        // undo that ends the previous row.
        snapshot.clear();
        stageModel.reset();
        auto a = peerRecord (1, row.start1);
        // Far above the own member's revision, which rises with every change it applies.
        a.setGlobalsRevision (1000 + row.revision1);
        a.setGlobal (1, 80.0f);
        a.setGlobal (4, 10.0f);
        auto b = peerRecord (2, row.start2);
        b.setGlobalsRevision (1000 + row.revision2);
        b.setGlobal (1, 120.0f);
        b.setGlobal (4, 90.0f);
        if (row.start1 == row.start2)
        {
            a.setMemberId (1); // so that 1 stands first in the list
            b.setMemberId (2);
        }
        addPeer (a);
        addPeer (b);
        auto& m = model();
        // Drops anything posted while the model was set up, so the count below covers the resync
        // alone.
        takePosted();

        m.resyncRoom();
        const auto& edit = m.getUndoList().back();
        EXPECT_EQ (edit.name, "Resync the room");
        const auto winner = uuidNumber (row.winner), loser = uuidNumber (row.winner == 1 ? 2 : 1);
        const float size = row.winner == 1 ? 80.0f : 120.0f;
        // The own source and the loser get all six; the winner nothing.
        ASSERT_EQ (edit.steps.size(), 12u);
        for (const auto& step : edit.steps)
            EXPECT_NE (step.target, winner);
        const auto sent = takePosted();
        // Of the twelve steps, the six for the loser travel as commands and the other six go to
        // the own processor.
        ASSERT_EQ (sent.size(), 6u);
        const char* ids[] { "room", "size", "bright", "amount", "seat", "array" };
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (sent[(std::size_t) i].id, ids[i]);
        expectSet (sent[1], loser, "size", size);
        EXPECT_NEAR (processor.plain ("size"), size, 1e-3f);
        EXPECT_FLOAT_EQ (m.findSource (loser)->globals[MemberRecord::Global::size], size);

        // Undo gives each its own values back.
        m.undo();
        EXPECT_NEAR (processor.plain ("size"), 100.0f, 1e-3f);
        // Index 4 is the seat in the order checked above. If peer 1 won, the loser is peer 2,
        // which returns to 90.
        expectSet (takePosted()[4], loser, "seat", row.winner == 1 ? 90.0f : 10.0f);
    }
}

// A copy of the own record agrees with it under another uuid and member id. Raising nothing but
// the globals stamp by 1 must end the agreement, although no global was set.
TEST_F (StageWideEdits, AllGlobalsAgree)
{
    auto& m = model();
    EXPECT_TRUE (m.allGlobalsAgree()); // one source
    auto r = member().copyRecord();
    r.setUuid (uuidNumber (1));
    r.setMemberId (7);
    addPeer (r);
    m.refresh();
    EXPECT_TRUE (m.allGlobalsAgree());
    snapshot.back().record.setGlobalsStamp (r.globalsStamp() + 1);
    m.refresh();
    EXPECT_FALSE (m.allGlobalsAgree());
}

TEST_F (StageWideEdits, SeatGesture)
{
    addPeer (peerRecord (1));
    addPeer (peerRecord (2));
    auto& m = model();

    // Ends where it began: touches go out to every source, nothing is recorded.
    m.beginSeatDrag();
    m.setSeat (60.0f);
    m.setSeat (30.0f);
    m.endSeatDrag();
    auto sent = takePosted();
    ASSERT_EQ (sent.size(), 8u); // per peer: begin, set 60, set 30, end
    EXPECT_EQ (sent[0].type, 2);
    EXPECT_EQ (sent[0].id, "seat");
    EXPECT_EQ (sent.back().type, 3);
    // 30 is also the seat's value before the gesture, so beginning and end match and there is
    // nothing to undo.
    EXPECT_TRUE (m.getUndoList().empty());
    EXPECT_FALSE (m.getGlobalDrag().active);
    // An index of -1 goes with no gesture being open.
    EXPECT_EQ (m.getGlobalDrag().index, -1);

    m.beginSeatDrag();
    m.setSeat (70.0f);
    m.setSeat (70.0f); // unchanged: nothing sent
    takePosted();
    // A source that joins during the gesture is moved but not touched or recorded.
    addPeer (peerRecord (3));
    m.refresh();
    m.setSeat (75.0f);
    sent = takePosted();
    // One set for each of the three peers, the late one included.
    ASSERT_EQ (sent.size(), 3u);
    expectSet (sent[2], uuidNumber (3), "seat", 75.0f);
    m.endSeatDrag();
    sent = takePosted();
    ASSERT_EQ (sent.size(), 2u); // end-touches only, to the peers that began
    EXPECT_EQ (sent[0].type, 3);
    const auto& edit = m.getUndoList().back();
    EXPECT_EQ (edit.name, "Listener Seat");
    // The own source and the two peers present at the beginning. The inverse holds 30, the value
    // before the gesture, and not the 70 it passed through.
    ASSERT_EQ (edit.steps.size(), 3u);
    expectSet (decoded (edit.steps[0]), own, "seat", 75.0f);
    expectSet (decoded (edit.inverse[1]), uuidNumber (1), "seat", 30.0f);
    EXPECT_NEAR (processor.plain ("seat"), 75.0f, 1e-3f);

    // Opening a gesture while one is open closes the first.
    m.beginSeatDrag();
    m.setSeat (20.0f);
    m.beginSeatDrag();
    // The second begin recorded the move from 75 to 20 as an edit of its own and left a new
    // gesture open.
    EXPECT_EQ (m.getUndoList().size(), 2u);
    EXPECT_TRUE (m.getGlobalDrag().active);
    m.endSeatDrag();
}

TEST_F (StageWideEdits, ScenesStoreAndRecallWithNames)
{
    auto r = peerRecord (1);
    r.setX (0.3f);
    r.setZ (0.4f);
    r.setWidth (60.0f);
    r.setAim (5.0f);
    addPeer (r);
    auto& m = model();

    m.storeScene (2);
    auto sent = takePosted();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].type, 7);
    EXPECT_EQ (sent[0].argument, 2);
    // Storing a scene changes no parameter of a source, so it leaves no undo entry.
    EXPECT_TRUE (m.getUndoList().empty());

    struct Row
    {
        int slot;
        const char* name;
    };
    // The slot is limited to 0..3 for the name alone: 5 reads as Scene D and -1 as Scene A.
    for (const auto row : { Row { 0, "Scene A" }, Row { 2, "Scene C" }, Row { 5, "Scene D" }, Row { -1, "Scene A" } })
    {
        m.recallScene (row.slot, 1.0f);
        EXPECT_EQ (m.getUndoList().back().name, row.name);
        sent = takePosted();
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].type, 8);
        EXPECT_EQ (sent[0].argument, row.slot); // carried unchanged; owners ignore a bad slot
        EXPECT_FLOAT_EQ (sent[0].value, 1.0f);
    }

    // Undo puts x, z, width and aim back as they were at the recall.
    m.undo();
    sent = takePosted();
    ASSERT_EQ (sent.size(), 4u);
    expectSet (sent[0], uuidNumber (1), "x", 0.3f);
    expectSet (sent[1], uuidNumber (1), "z", 0.4f);
    expectSet (sent[2], uuidNumber (1), "width", 60.0f);
    expectSet (sent[3], uuidNumber (1), "aim", 5.0f);
}

TEST_F (StageWideEdits, PlotPlacesEverySourceAndTrimsOnlyWhereTheSlotHasThem)
{
    auto vocal = peerRecord (1);
    vocal.setRoleIndex (0);
    vocal.setErTrim (-1.0f);
    addPeer (vocal);
    auto keys = peerRecord (2);
    // Role 9 matches no slot of this plot, so this source and the own one are placed by the plot's
    // others entry.
    keys.setRoleIndex (9);
    addPeer (keys);

    Plot plot;
    plot.id = "test";
    plot.name = "Test Plot";
    PlotSlot vocalSlot;
    vocalSlot.roles = { "vocal" };
    vocalSlot.x = { 0.0f };
    vocalSlot.z = { 0.1f };
    vocalSlot.width = 50.0f;
    vocalSlot.hasTrims = true;
    vocalSlot.erTrim = -6.0f;
    vocalSlot.tailTrim = 4.0f;
    plot.slots.push_back (vocalSlot);
    plot.others.roles = {};
    plot.others.x = { -0.5f };
    plot.others.z = { 0.6f };

    auto& m = model();
    // The result counts the sources placed: vocal, keys and the own one.
    EXPECT_EQ (m.applyPlot (plot), 3);
    const auto& edit = m.getUndoList().back();
    EXPECT_EQ (edit.name, "Plot: Test Plot");
    // The vocal: x, z, width, erTrim, tailTrim; the two others x, z, width.
    EXPECT_EQ (edit.steps.size(), 11u);
    EXPECT_EQ (edit.inverse.size(), 11u);
    int trimSteps = 0;
    // Steps and inverse run in parallel, so entry i of one undoes entry i of the other.
    for (std::size_t i = 0; i < edit.steps.size(); ++i)
    {
        const auto step = decoded (edit.steps[i]);
        if (step.id == "erTrim" || step.id == "tailTrim")
        {
            ++trimSteps;
            EXPECT_EQ (step.target, uuidNumber (1));
            EXPECT_EQ (decoded (edit.inverse[i]).target, uuidNumber (1));
        }
        if (step.id == "erTrim")
        {
            // The old trim was -1, so an inverse that assumed a default of 0 would fail here.
            EXPECT_NEAR (decoded (edit.inverse[i]).value, -1.0f, 1e-4f);
        }
    }
    EXPECT_EQ (trimSteps, 2);
    // The model's own view of the source shows the new values at once, with no refresh in between.
    const auto* v = m.findSource (uuidNumber (1));
    EXPECT_FLOAT_EQ (v->erTrim, -6.0f);
    EXPECT_FLOAT_EQ (v->width, 50.0f);
}
