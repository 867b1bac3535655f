/*
 * Drives stage members with a hand-moved clock and a fake transport, then reads the outcome from
 * parameters, recorded gestures, the document and the published record. Input comes in three ways:
 * commands applied or queued, peer records placed in the transport, and findings handed to
 * notePeerEvents. Queued commands, records and findings take effect in tick(). step() moves the
 * clock, takes a snapshot and ticks the members; tests that feed records of their own advance the
 * clock and call tick() themselves, so that no snapshot comes between their records and the tick.
 */
#include "core/support/StageTestHost.h"

#include "core/stage/PlotPlacement.h"
#include "core/stage/PlotPresets.h"
#include "core/peers/StageFindings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

using namespace sennwick;
using namespace sennwick::stage;
using namespace sennwick::stage::testing;
using Flag = MemberRecord::Flag;

namespace
{
// Types used below: 1 sets a parameter, 2 and 3 open and close a touch, 6 sets the group, 7 and 8
// store and recall a scene, 9 sets the role, 11 carries text, 12 the colour and 13 the monitor.
peers::Command command (std::uint16_t type, std::int32_t argument, float value = 0.0f)
{
    return peers::Command::make (type, argument, value);
}

// Commands name a parameter by its key, which travels in the signed argument, hence the cast.
std::int32_t keyOf (std::string_view id)
{
    return (std::int32_t) params::parameterKey (id);
}

// A command has one integer and one float. The upper half of a group id and four bytes of a text
// chunk ride in the float as raw bits; converting them as numbers would change them.
float bitsAsFloat (std::uint32_t bits)
{
    return std::bit_cast<float> (bits);
}

/** Processors that share one stage and one clock, ticked by hand the way the hub and the
    timers would run them. */
class StageFixture : public ::testing::Test
{
protected:
    TestProcessor& add (bool standalone = false)
    {
        // Held through unique_ptr, so the returned reference stays valid when a later add() makes
        // the vector grow.
        auto& p = *processors.emplace_back (std::make_unique<TestProcessor>());
        p.join (transport, clock, standalone);
        clock.advance (1); // distinct start times
        return p;
    }

    /** Advances the clock, lets the "hub" publish everyone, and ticks every member. */
    void step (std::uint64_t ms = StageMember::tickMillis)
    {
        clock.advance (ms);
        // The snapshot comes before the first tick, so the members judge the same state, and what
        // one changes in its tick reaches the others with the next step.
        transport.snapshotMembers();
        for (auto& p : processors)
            p->member->tick();
    }

    /** A record of another instance of this host, made from a member's own. */
    MemberRecord peerRecord (std::uint64_t memberId, std::uint64_t startTime)
    {
        // Needs at least one processor, since the first one's record is the template; its stage id
        // and settings carry over. The process id is raised by one so the record cannot be
        // mistaken for the member's own, and setFlags drops whatever flags the member had at that
        // moment.
        auto r = processors.front()->member->copyRecord();
        r.setProcessId (r.processId() + 1);
        r.setMemberId (memberId);
        r.setStartTime (startTime);
        r.setUuid (Uuid::random());
        r.setFlags (Flag::always);
        return r;
    }

    static void setGlobals (MemberRecord& r, float room, std::uint32_t revision)
    {
        // Global 0 is the room. The stamp is computed from the record's settings, so it has to
        // follow the value; taken earlier it would describe the old room.
        r.setGlobal (0, room);
        r.setGlobalsStamp (r.computeGlobalsStamp());
        r.setGlobalsRevision (revision);
    }

    // Members are destroyed in reverse order: the processors go first, while the transport and
    // clock they joined still exist, and JUCE is shut down last.
    juce::ScopedJuceInitialiser_GUI juce;
    ManualClock clock;
    FakeTransport transport;
    std::vector<std::unique_ptr<TestProcessor>> processors;
};

class MemberTest : public StageFixture
{
protected:
    MemberTest() : proc (add()), member (*proc.member) {}

    std::uint32_t publishCount() { return member.readRecord().publishCount(); }

    // Must stay declared before member: initialisation follows the order of declaration, and
    // member is bound through proc.
    TestProcessor& proc;
    StageMember& member;
};
} // namespace

//==============================================================================
TEST_F (MemberTest, SetParameterWrapsItsOwnGestureUnlessATouchIsOpen)
{
    proc.gestures.clear();
    // Commands carry normalised values. x runs from -1 to 1, so 0.75 becomes -1 + 0.75 * 2 = 0.5,
    // and the 0.25 further down becomes -0.5.
    member.applyCommand (command (1, keyOf ("x"), 0.75f));
    EXPECT_FLOAT_EQ (proc.plain ("x"), 0.5f);
    EXPECT_EQ (proc.gestures.of ("x").begins, 1);
    EXPECT_EQ (proc.gestures.of ("x").ends, 1);
    EXPECT_EQ (proc.gestures.of ("x").values, 1);

    proc.gestures.clear();
    member.applyCommand (command (2, keyOf ("x")));
    member.applyCommand (command (1, keyOf ("x"), 0.25f));
    member.applyCommand (command (2, keyOf ("x"))); // a second begin only refreshes
    EXPECT_FLOAT_EQ (proc.plain ("x"), -0.5f);
    EXPECT_EQ (proc.gestures.of ("x").begins, 1);
    EXPECT_EQ (proc.gestures.of ("x").ends, 0);
    EXPECT_EQ (proc.gestures.of ("x").values, 1);

    // A set that comes outside a gesture (a scene recall, an adoption) while the remote touch
    // is open must not nest a second gesture inside it.
    proc.doc.scenes[0] = { true, 0.3f, 0.4f, 50.0f, 10.0f, false };
    member.recallScene (0, 0.0f);
    EXPECT_EQ (proc.gestures.of ("x").maxDepth, 1);
    EXPECT_EQ (proc.gestures.of ("x").begins, 1);

    // The remote touch survived the recall, so its one end comes from this command.
    member.applyCommand (command (3, keyOf ("x")));
    EXPECT_EQ (proc.gestures.of ("x").ends, 1);
    EXPECT_EQ (proc.gestures.of ("x").depth, 0);
}

TEST_F (MemberTest, CommandTable)
{
    struct Case
    {
        const char* what;
        peers::Command command;
        std::function<void (TestProcessor&)> check;
    };

    // The cases run in order on one processor and lean on each other. The first leaves z at 1,
    // which is why the NaN, the unknown key and types 10 and 99 are checked against 1; likewise
    // role 7 leaves "bass" for the two refused roles to keep. Reordering them breaks the
    // expectations.
    const std::vector<Case> cases {
        { "value above 1 clamps", command (1, keyOf ("z"), 7.0f), [] (TestProcessor& p) { EXPECT_FLOAT_EQ (p.plain ("z"), 1.0f); } },
        { "NaN never reaches a parameter", command (1, keyOf ("z"), std::nanf ("")), [] (TestProcessor& p) { EXPECT_FLOAT_EQ (p.plain ("z"), 1.0f); } },
        { "unknown key", command (1, 12345, 0.3f), [] (TestProcessor& p) { EXPECT_FLOAT_EQ (p.plain ("z"), 1.0f); } },
        { "bypass by key", command (1, keyOf ("bypass"), 1.0f), [] (TestProcessor& p) { EXPECT_EQ (p.plain ("bypass"), 1.0f); } },
        { "group", command (6, 0x00000001, bitsAsFloat (0x00000002)), [] (TestProcessor& p) {
              // The argument is the lower half of the id and the float's bits the upper: 2 << 32 |
              // 1.
              EXPECT_EQ (p.doc.group, 0x0000000200000001ull);
              EXPECT_EQ (p.doc.groupName, "Drums");
          } },
        { "group 0 clears the name", command (6, 0, bitsAsFloat (0)), [] (TestProcessor& p) {
              EXPECT_EQ (p.doc.group, 0u);
              EXPECT_EQ (p.doc.groupName, "");
          } },
        { "role 17", command (9, 17, 0.7f), [] (TestProcessor& p) {
              // The argument is the role's index, and the value tells whether it is confirmed: 0.7
              // counts as yes, 0.2 in the next case as no. 17 is accepted, while 18 and -1 change
              // nothing.
              EXPECT_EQ (p.doc.role, "other");
              EXPECT_TRUE (p.doc.roleConfirmed);
          } },
        { "role 7 unconfirmed", command (9, 7, 0.2f), [] (TestProcessor& p) {
              EXPECT_EQ (p.doc.role, "bass");
              EXPECT_FALSE (p.doc.roleConfirmed);
          } },
        { "role 18 does nothing", command (9, 18, 1.0f), [] (TestProcessor& p) { EXPECT_EQ (p.doc.role, "bass"); } },
        { "role -1 does nothing", command (9, -1, 1.0f), [] (TestProcessor& p) { EXPECT_EQ (p.doc.role, "bass"); } },
        { "colour", command (12, (std::int32_t) 0xff123456u), [] (TestProcessor& p) { EXPECT_EQ (p.doc.colour, 0xff123456u); } },
        { "monitor 2", command (13, 2), [] (TestProcessor& p) { EXPECT_EQ (p.plain ("monitor"), 2.0f); } },
        { "monitor 9 sets 7", command (13, 9), [] (TestProcessor& p) { EXPECT_EQ (p.plain ("monitor"), 7.0f); } },
        { "monitor 0", command (13, 0), [] (TestProcessor& p) { EXPECT_EQ (p.plain ("monitor"), 0.0f); } },
        { "negative monitor sets 7", command (13, -4), [] (TestProcessor& p) { EXPECT_EQ (p.plain ("monitor"), 7.0f); } },
        { "type 10", command (10, keyOf ("z"), 0.0f), [] (TestProcessor& p) { EXPECT_FLOAT_EQ (p.plain ("z"), 1.0f); } },
        { "type 99", command (99, keyOf ("z"), 0.0f), [] (TestProcessor& p) { EXPECT_FLOAT_EQ (p.plain ("z"), 1.0f); } },
        { "count", command (4, 0), [] (TestProcessor&) {} },
        { "hold", command (5, 0), [] (TestProcessor&) {} },
        { "store slot 4 does nothing", command (7, 4), [] (TestProcessor& p) { EXPECT_FALSE (p.doc.scenes[3].present); } },
        { "recall of an empty slot", command (8, 3, 0.0f), [] (TestProcessor& p) { EXPECT_FLOAT_EQ (p.plain ("z"), 1.0f); } },
    };

    // Set before the loop so that the first group case can show the name kept and the group 0 case
    // can show it cleared.
    proc.doc.groupName = "Drums";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = publishCount();
        member.applyCommand (c.command);
        c.check (proc);
        EXPECT_EQ (publishCount(), before + 1); // every command publishes
    }
}

TEST_F (MemberTest, TextChunksAssembleNameAndGroupName)
{
    const auto chunk = [] (std::uint32_t field, std::uint32_t index, const char* seven) {
        // The step through uint8_t matters where char is signed: 0xc3 would otherwise widen to
        // 0xffffffc3 and spill over the neighbouring bytes.
        const auto b = [seven] (int i) { return (std::uint32_t) (std::uint8_t) seven[i]; };
        // Field in the top four bits, chunk index in the next four, then the first three bytes,
        // highest first; the other four go into the value, lowest first. "Kick" as field 0, chunk
        // 0 gives argument 0x004b6963 and value bits 0x0000006b.
        const auto argument = (field << 28) | (index << 24) | (b (0) << 16) | (b (1) << 8) | b (2);
        const auto value = b (3) | (b (4) << 8) | (b (5) << 16) | (b (6) << 24);
        return command (11, (std::int32_t) argument, bitsAsFloat (value));
    };

    member.applyCommand (chunk (0, 0, "Kick\0\0\0"));
    EXPECT_EQ (proc.doc.name, "Kick");
    EXPECT_EQ (proc.doc.nameSource, NameSource::user);

    member.applyCommand (chunk (0, 0, "Lead Vo"));
    EXPECT_EQ (proc.doc.name, "Lead Vo");
    // Chunk 1 starts at byte 7, right behind "Lead Vo". The document shows the text after each
    // chunk, without waiting for a last one.
    member.applyCommand (chunk (0, 1, "cal Dbl"));
    EXPECT_EQ (proc.doc.name, "Lead Vocal Dbl");

    // A character split over two chunks shows once both halves are there.
    member.applyCommand (chunk (1, 0, "Caf\xc3\0\0\0"));
    // 0xc3 opens a two-byte UTF-8 character. While its second byte is missing it is left off the
    // end of the text.
    EXPECT_EQ (proc.doc.groupName, "Caf");
    member.applyCommand (chunk (1, 0, "Caf\xc3\xa9\0\0"));
    EXPECT_EQ (proc.doc.groupName, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));

    // Field 2 is neither the name nor the group name, and index 5 lies past the five chunks 0 to
    // 4, so both are dropped.
    member.applyCommand (chunk (2, 0, "Ignored"));
    member.applyCommand (chunk (0, 5, "Ignored"));
    EXPECT_EQ (proc.doc.name, "Lead Vocal Dbl");

    // Five chunks of seven bytes, cut to 31 characters.
    for (std::uint32_t i = 0; i < 5; ++i)
        member.applyCommand (chunk (0, i, "abcdefg"));
    // 5 * 7 = 35 characters arrive; the 31 kept are four whole chunks, 28 characters, and "abc" of
    // the fifth.
    EXPECT_EQ (proc.doc.name, juce::String ("abcdefgabcdefgabcdefgabcdefgabc"));
}

TEST_F (MemberTest, ScenesStoreAndRecallWithGlides)
{
    proc.setPlain ("x", 0.4f);
    proc.setPlain ("z", 0.6f);
    proc.setPlain ("width", 40.0f);
    proc.setPlain ("aim", 20.0f);
    proc.setPlain ("levelLock", 1.0f);
    // Slots count from 0, so argument 1 fills scenes[1].
    member.applyCommand (command (7, 1));
    const auto& stored = proc.doc.scenes[1];
    EXPECT_TRUE (stored.present);
    EXPECT_NEAR (stored.x, 0.4f, 1.0e-6f);
    EXPECT_NEAR (stored.z, 0.6f, 1.0e-6f);
    EXPECT_NEAR (stored.width, 40.0f, 1.0e-4f);
    EXPECT_NEAR (stored.aim, 20.0f, 1.0e-4f);
    EXPECT_TRUE (stored.levelLock);

    proc.setPlain ("x", -0.8f);
    proc.setPlain ("z", 0.2f);
    proc.setPlain ("levelLock", 0.0f);
    // The value of a recall is its glide time in seconds. With 0 the parameters are in place when
    // applyCommand returns, without a tick.
    member.applyCommand (command (8, 1, 0.0f));
    EXPECT_FLOAT_EQ (proc.plain ("x"), 0.4f);
    EXPECT_FLOAT_EQ (proc.plain ("z"), 0.6f);
    EXPECT_EQ (proc.plain ("levelLock"), 1.0f);

    // A 2000 ms glide passes exactly half way at 1000 ms and closes its gesture at the end.
    proc.setPlain ("x", -0.6f);
    proc.setPlain ("levelLock", 0.0f);
    // The glide is judged on normalised values: x goes from -0.6, which is 0.2, to 0.4, which is
    // 0.7, so half way is 0.45.
    const auto start = proc.param ("x")->getValue();
    const auto target = proc.param ("x")->convertTo0to1 (0.4f);
    // Cleared after the setup above, so the counts below belong to the recall alone.
    proc.gestures.clear();
    member.applyCommand (command (8, 1, 2.0f));
    EXPECT_EQ (proc.plain ("levelLock"), 1.0f); // at once
    EXPECT_EQ (proc.gestures.of ("x").begins, 1);
    step (1000);
    EXPECT_NEAR (proc.param ("x")->getValue(), start + (target - start) * 0.5f, 1.0e-6f);
    // 1999 of 2000 ms: just short of the target, with the gesture still open. The next millisecond
    // lands on the target exactly and closes it.
    step (999);
    EXPECT_NE (proc.param ("x")->getValue(), target);
    EXPECT_EQ (proc.gestures.of ("x").ends, 0);
    step (1);
    EXPECT_FLOAT_EQ (proc.param ("x")->getValue(), target);
    EXPECT_EQ (proc.gestures.of ("x").ends, 1);
    EXPECT_EQ (proc.gestures.of ("x").maxDepth, 1);
}

TEST_F (MemberTest, GlideTimesAreClampedAndNonFiniteCountsAsZero)
{
    struct Case
    {
        float seconds;
        std::uint64_t expectedMillis;
    };
    // 45 s is cut to the 30 s limit, and 0.0004 s is less than one millisecond and counts as none.
    // Infinity is treated as non-finite and gives 0, not the limit.
    const std::vector<Case> cases {
        { 0.5f, 500 }, { 45.0f, 30000 }, { 0.0004f, 0 }, { -3.0f, 0 },
        { std::nanf (""), 0 }, { std::numeric_limits<float>::infinity(), 0 }, { -std::numeric_limits<float>::infinity(), 0 },
    };
    proc.doc.scenes[2] = { true, 0.5f, 0.5f, 50.0f, 50.0f, false };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        proc.setPlain ("x", -0.5f);
        member.applyCommand (command (8, 2, c.seconds));
        if (c.expectedMillis == 0)
        {
            // No step is needed: a recall without a glide has already set the value. Waiting would
            // hide a glide that should not be there.
            EXPECT_FLOAT_EQ (proc.plain ("x"), 0.5f);
            continue;
        }
        step (c.expectedMillis / 2);
        EXPECT_NEAR (proc.plain ("x"), 0.0f, 1.0e-5f); // half way at half the time
        const auto endsBefore = proc.gestures.of ("x").ends;
        // Stops one millisecond before the end. For 500 ms the steps are 250, 249 and 1, so the
        // gesture must be open at 499 and closed at 500.
        step (c.expectedMillis - c.expectedMillis / 2 - 1);
        EXPECT_EQ (proc.gestures.of ("x").ends, endsBefore); // still gliding
        step (1);
        EXPECT_FLOAT_EQ (proc.plain ("x"), 0.5f);
        EXPECT_EQ (proc.gestures.of ("x").ends, endsBefore + 1);
    }
}

TEST_F (MemberTest, ASetDuringAGlideStopsItInsideTheSameGesture)
{
    proc.doc.scenes[0] = { true, 0.5f, 0.5f, 50.0f, 50.0f, false };
    proc.gestures.clear();
    member.applyCommand (command (8, 0, 2.0f));
    step (500);
    // Normalised 0 is x = -1. The glide's gesture is already open, so the set goes into it instead
    // of beginning a second one, and from then on the gesture lives as a touch does.
    member.applyCommand (command (1, keyOf ("x"), 0.0f));
    EXPECT_FLOAT_EQ (proc.plain ("x"), -1.0f);
    step (500);
    EXPECT_FLOAT_EQ (proc.plain ("x"), -1.0f); // the glide no longer moves it
    EXPECT_EQ (proc.gestures.of ("x").begins, 1);
    EXPECT_EQ (proc.gestures.of ("x").ends, 0);
    // The set came at 500 ms and 500 more have passed; 1500 on top make exactly 2000 ms since the
    // set, at which the gesture is still open.
    step (1500);
    EXPECT_EQ (proc.gestures.of ("x").ends, 0);
    step (1);
    EXPECT_EQ (proc.gestures.of ("x").ends, 1); // 2001 ms since the set
}

TEST_F (MemberTest, ATouchClosesTwoThousandAndOneMillisecondsAfterItsLastRefresh)
{
    proc.gestures.clear();
    member.applyCommand (command (2, keyOf ("seat")));
    for (int i = 0; i < 3; ++i)
    {
        step (1000);
        // A set refreshes an open touch as a second begin does. Without that, the touch opened at
        // 0 ms would have closed by the step to 3000 ms, and the set there would have begun
        // another gesture.
        member.applyCommand (command (1, keyOf ("seat"), 0.1f * (float) i));
    }
    step (1000);
    step (1000);
    EXPECT_EQ (proc.gestures.of ("seat").ends, 0); // 2000 ms after the last refresh
    step (1);
    EXPECT_EQ (proc.gestures.of ("seat").ends, 1);
    EXPECT_EQ (proc.gestures.of ("seat").begins, 1);
}

TEST_F (MemberTest, OutsideChangesOfStageWideSettingsAreFlaggedForTwoSeconds)
{
    // The state right after joining, before any tick: one publish, revision 1, and itself as the
    // one member seen.
    const auto first = member.readRecord();
    EXPECT_EQ (first.globalsRevision(), 1u);
    EXPECT_NE (first.globalsStamp(), 0u);
    EXPECT_FALSE (first.hasFlag (Flag::globalsChangedOutside));
    EXPECT_EQ (first.publishCount(), 1u);
    EXPECT_EQ (first.level(), -120.0f);
    EXPECT_EQ (first.membersSeen(), 1);

    // A change by command raises the revision but is not flagged as coming from outside; that flag
    // is what makes peers follow.
    member.applyCommand (command (1, keyOf ("room"), proc.param ("room")->convertTo0to1 (2.0f)));
    const auto commanded = member.readRecord();
    EXPECT_NE (commanded.globalsStamp(), first.globalsStamp());
    EXPECT_EQ (commanded.globalsRevision(), 2u);
    EXPECT_FALSE (commanded.hasFlag (Flag::globalsChangedOutside));

    proc.setPlain ("room", 4.0f); // host automation
    // The member has no part in setPlain, so it notices the change in this tick, by its settings
    // no longer matching.
    step();
    EXPECT_TRUE (member.readRecord().hasFlag (Flag::globalsChangedOutside));
    EXPECT_EQ (member.readRecord().globalsRevision(), 3u);
    EXPECT_EQ (proc.doc.globalsStamp, globalsStampText (3, member.readRecord().globalsStamp()));
    // The two seconds count from the tick that noticed the change: the flag stands at 1999 ms and
    // is gone at 2000.
    step (1999);
    EXPECT_TRUE (member.readRecord().hasFlag (Flag::globalsChangedOutside));
    step (1);
    EXPECT_FALSE (member.readRecord().hasFlag (Flag::globalsChangedOutside));

    // Inside a restore hold the same change is neither flagged nor announced.
    member.noteStateRestored();
    proc.setPlain ("room", 5.0f);
    step();
    EXPECT_FALSE (member.readRecord().hasFlag (Flag::globalsChangedOutside));
    EXPECT_TRUE (member.readRecord().hasFlag (Flag::restored));
}

TEST_F (MemberTest, InboxHoldsAtMost128Commands)
{
    for (int i = 0; i < 128; ++i)
        EXPECT_TRUE (member.queueCommand (command (4, i)));
    EXPECT_EQ (member.inboxRoom(), 0);
    // The 129th command gets false and is not kept: the count below shows 128 carried out.
    EXPECT_FALSE (member.queueCommand (command (4, 128)));
    const auto before = publishCount();
    // One tick empties the whole inbox, and each command publishes for itself.
    step();
    EXPECT_EQ (publishCount(), before + 129); // 128 commands and the tick's own publish
    EXPECT_EQ (member.inboxRoom(), 128);
}

//==============================================================================
TEST_F (MemberTest, FollowsAPeersChangeOnceItHasStoodFor250Milliseconds)
{
    step (StageMember::dueMillis); // past the join sync
    auto peer = peerRecord (77, clock.wall - 60000);
    setGlobals (peer, 0.0f, member.readRecord().globalsRevision());
    // The peer starts with the member's own revision and stamp, so there is nothing to take over
    // when it is first seen.
    peer.setGlobalsStamp (member.readRecord().globalsStamp());
    transport.records = { peer };
    member.tick(); // first sight: a change in progress now is never followed

    setGlobals (peer, 3.0f, 9);
    peer.setFlags (Flag::always | Flag::globalsChangedOutside);
    transport.records = { peer };
    // The changed settings are first seen in the tick after this advance. The 250 ms count from
    // there, so 249 more leave the room alone and one further moves it.
    clock.advance (33);
    member.tick();
    clock.advance (249);
    member.tick();
    EXPECT_EQ (proc.plain ("room"), 0.0f);
    clock.advance (1);
    member.tick();
    EXPECT_EQ (proc.plain ("room"), 3.0f);
    const auto own = member.readRecord();
    // Following takes over the peer's stamp and revision 9 as they are. Counting up, or raising
    // the outside flag, would make the follower look like the source of another change.
    EXPECT_EQ (own.globalsStamp(), peer.globalsStamp());
    EXPECT_EQ (own.globalsRevision(), 9u);
    EXPECT_FALSE (own.hasFlag (Flag::globalsChangedOutside));

    // Two changing peers: neither is followed.
    auto other = peerRecord (78, clock.wall - 50000);
    // The second peer is shown once with the settings the member already has, so that its change
    // below is not mistaken for a first sight.
    setGlobals (other, 3.0f, 9);
    transport.records = { peer, other };
    member.tick();
    setGlobals (peer, 5.0f, 10);
    // Global 1 is the size. It is set ahead of setGlobals so that the stamp computed there covers
    // it.
    other.setGlobal (1, 80.0f);
    setGlobals (other, 3.0f, 11);
    other.setFlags (Flag::always | Flag::globalsChangedOutside);
    transport.records = { peer, other };
    // 20 ticks of 33 ms are 660 ms, well past the 250 that would be enough for a single changing
    // peer.
    for (int i = 0; i < 20; ++i)
    {
        clock.advance (33);
        member.tick();
    }
    EXPECT_EQ (proc.plain ("room"), 3.0f);
    EXPECT_FLOAT_EQ (proc.plain ("size"), 100.0f);
}

TEST_F (MemberTest, JoinSyncAdoptsTheNewestRevisionOlderFirst)
{
    auto a = peerRecord (1, clock.wall - 9000);
    auto b = peerRecord (2, clock.wall - 8000);
    // Equal revisions leave the start time to decide: a started a second before b, so its room of
    // 2 wins. The standalone and foreign records carry higher revisions and earlier starts, and
    // would win if they were counted.
    setGlobals (a, 2.0f, 7);
    setGlobals (b, 4.0f, 7);
    auto standaloneRecord = peerRecord (3, clock.wall - 9500);
    setGlobals (standaloneRecord, 5.0f, 50);
    standaloneRecord.setFlags (Flag::always | Flag::standalone);
    auto foreignRecord = peerRecord (4, clock.wall - 9500);
    setGlobals (foreignRecord, 6.0f, 60);
    foreignRecord.setFlags (Flag::always | Flag::foreign);
    // The expected winner stands last, so taking the first match in the list would fail.
    transport.records = { b, standaloneRecord, foreignRecord, a };

    clock.advance (StageMember::dueMillis - 2); // the member was created 1 ms before the test began
    member.tick();
    EXPECT_EQ (proc.plain ("room"), 0.0f);
    // 1 + (dueMillis - 2) + 1: the member is now exactly dueMillis old, and the sync runs in this
    // tick.
    clock.advance (1);
    member.tick();
    EXPECT_EQ (proc.plain ("room"), 2.0f);
    EXPECT_EQ (member.readRecord().globalsRevision(), 7u);
    EXPECT_FALSE (member.readRecord().hasFlag (Flag::globalsChangedOutside));
}

TEST_F (StageFixture, AutomationEndingOnTwoInstancesAtOnceStillConverges)
{
    auto& a = add();
    auto& b = add();
    auto& c = add();
    for (int i = 0; i < 30; ++i)
        step();

    // Host automation moves "room" on A and "size" on B for a while, then both lanes end in
    // the same tick: nobody ever sees a single changing peer.
    for (int i = 0; i < 20; ++i)
    {
        // Both settings change at every step, the room cycling through 1 to 5 and the size
        // climbing from 80. The last pass, i = 19, leaves them at 5 and 99.
        a.setPlain ("room", (float) (1 + i % 5));
        b.setPlain ("size", 80.0f + (float) i);
        step();
    }
    for (int i = 0; i < 200; ++i)
        step();

    // The test asks for agreement and leaves open whose values win.
    const auto stamp = a.member->readRecord().globalsStamp();
    EXPECT_EQ (b.member->readRecord().globalsStamp(), stamp);
    EXPECT_EQ (c.member->readRecord().globalsStamp(), stamp);
    for (const auto* id : { "room", "size" })
    {
        EXPECT_EQ (b.plain (id), a.plain (id)) << id;
        EXPECT_EQ (c.plain (id), a.plain (id)) << id;
    }
}

TEST_F (StageFixture, MembersSharingOneSnapshotEachJudgeItByTheirOwnRecord)
{
    // Two members of one host on two stages read the same records; a peer of the first
    // one's stage changes its settings.
    auto& first = add();
    auto& second = add();
    const auto firstStage = Uuid::random();
    // The stages are set before the first step, so the records of the two members differ in stage
    // from the start.
    first.doc.stageId = firstStage;
    second.doc.stageId = Uuid::random();
    step (StageMember::dueMillis); // past the join sync

    auto peer = peerRecord (77, clock.wall - 60000);
    peer.setStageId (firstStage);
    setGlobals (peer, 0.0f, first.member->readRecord().globalsRevision());
    peer.setGlobalsStamp (first.member->readRecord().globalsStamp());
    // The peer is added after the snapshot and before the ticks, so both members find it in the
    // records they are about to read. The pointer check makes sure that two calls return one
    // shared object.
    const auto stepWithPeer = [&] {
        clock.advance (StageMember::tickMillis);
        transport.snapshotMembers();
        transport.records.push_back (peer);
        ASSERT_EQ (transport.stageRecords().get(), transport.stageRecords().get());
        for (auto& p : processors)
            p->member->tick();
    };
    stepWithPeer(); // first sight

    setGlobals (peer, 3.0f, 9);
    peer.setFlags (Flag::always | Flag::globalsChangedOutside);
    // Enough ticks for the change to stand for its 250 ms.
    for (int i = 0; i < 10; ++i)
        stepWithPeer();
    EXPECT_EQ (first.plain ("room"), 3.0f);
    EXPECT_EQ (first.member->readRecord().globalsStamp(), peer.globalsStamp());
    // The second member read the same records, but the peer is on another stage than its own and
    // must leave its settings alone.
    EXPECT_EQ (second.plain ("room"), 0.0f);
    EXPECT_NE (second.member->readRecord().globalsStamp(), peer.globalsStamp());
}

//==============================================================================
TEST_F (StageFixture, FindingsOverSyntheticRecordsDriveTheMembers)
{
    auto& older = add();
    auto& younger = add();
    // Does the hub's part by hand: gathers the members' current records, adds any extra ones and
    // judges them from the view of p. The result is a picture of this moment and must be computed
    // again after a member has changed.
    const auto findingsFor = [this] (TestProcessor& p, const std::vector<MemberRecord>& extra = {}) {
        std::vector<peers::SnapshotEntry> entries;
        for (auto* m : transport.members)
            entries.push_back ({ m->copyRecord() });
        for (const auto& r : extra)
            entries.push_back ({ r });
        return peers::computeFindings (p.member->copyRecord(), entries.data(), (int) entries.size(), [] { return Uuid::random(); });
    };

    // A record left out of membership (0x200) is neither counted nor waited for, even when
    // it is the oldest.
    auto foreign = peerRecord (99, 1);
    foreign.setFlags (Flag::always | Flag::foreign);
    foreign.setStageId (Uuid::nil());
    EXPECT_EQ (findingsFor (younger, { foreign }).membersSeen, 2);
    // With a start time of 1 the foreign record is the oldest, yet the older member is still the
    // one told to take a stage.
    EXPECT_TRUE (findingsFor (older, { foreign }).stageToAdopt.has_value());

    // Neither has a stage: the older creates one, the younger waits for it, then adopts it.
    const auto f1 = findingsFor (younger);
    EXPECT_FALSE (f1.stageToAdopt.has_value());
    EXPECT_EQ (f1.membersSeen, 2);
    // notePeerEvents only hands the findings over; the document changes in the tick that follows.
    older.member->notePeerEvents (findingsFor (older));
    older.member->tick();
    ASSERT_FALSE (older.doc.stageId.isNil());
    // Computed anew, because f1 dates from before the older one had a stage to offer.
    younger.member->notePeerEvents (findingsFor (younger));
    younger.member->tick();
    EXPECT_EQ (younger.doc.stageId, older.doc.stageId);

    // A reported stage is ignored by a member that has one.
    auto reported = findingsFor (younger);
    // Forced in by hand, to test the member's own refusal apart from what the findings would say.
    reported.stageToAdopt = Uuid::random();
    younger.member->notePeerEvents (reported);
    younger.member->tick();
    EXPECT_EQ (younger.doc.stageId, older.doc.stageId);

    // A copy of the older one's identity: only the younger re-identifies, once.
    younger.withDocument ([&] (StageDocument& d) { d.uuid = older.doc.uuid; });
    // findingsFor works on records, so the copied identity has to be published before it can be
    // found.
    younger.member->publish();
    const auto copiedUuid = younger.doc.uuid;
    // Kept for the replay further down, when it no longer fits the member's identity.
    const auto stale = findingsFor (younger);
    ASSERT_TRUE (stale.cloneFound);
    EXPECT_FALSE (findingsFor (older).cloneFound);
    younger.member->notePeerEvents (stale);
    younger.member->tick();
    EXPECT_EQ (younger.doc.clonedFrom, copiedUuid);
    EXPECT_NE (younger.doc.uuid, copiedUuid);
    EXPECT_TRUE (younger.member->readRecord().hasFlag (Flag::reidentified));

    // The same finding again (judged on the record before the new identity) changes nothing.
    const auto renewed = younger.doc.uuid;
    // Acting on it twice would give the member yet another identity and overwrite clonedFrom with
    // the one it has just received.
    younger.member->notePeerEvents (stale);
    younger.member->tick();
    EXPECT_EQ (younger.doc.uuid, renewed);
    EXPECT_EQ (younger.doc.clonedFrom, copiedUuid);
    EXPECT_EQ (older.doc.uuid, copiedUuid);
}

TEST_F (StageFixture, OnlyARestoredMemberMovesToAnotherStageAfterThreeSecondsAloneAndSyncs)
{
    auto& restoredOne = add();
    auto& freshOne = add();
    const auto ownStage = Uuid::random();
    const auto otherStage = Uuid::random();
    for (auto* p : { &restoredOne, &freshOne })
        p->doc.stageId = ownStage;
    // The one difference between the two members: both are on the same stage and get the same
    // findings from here on.
    restoredOne.member->noteStateRestored();
    for (int i = 0; i < 100; ++i) // past the restore hold
        step();

    // Two instances of the other stage, newer settings than ours.
    auto peer = peerRecord (5, clock.wall - 100000);
    peer.setStageId (otherStage);
    setGlobals (peer, 4.0f, 20);
    transport.records = { peer };

    PeerFindings f;
    f.otherStage = otherStage;
    // The finding is handed over again before each tick, as a condition that persists.
    const auto tickBoth = [&] (std::uint64_t ms) {
        clock.advance (ms);
        for (auto* p : { &restoredOne, &freshOne })
        {
            p->member->notePeerEvents (f);
            p->member->tick();
        }
    };
    tickBoth (33);
    // The three seconds start at the first tick that brought the finding: 2999 ms later the member
    // is still on its stage, and at 3000 it moves.
    tickBoth (2999);
    EXPECT_EQ (restoredOne.doc.stageId, ownStage);
    tickBoth (1);
    EXPECT_EQ (restoredOne.doc.stageId, otherStage);
    EXPECT_EQ (freshOne.doc.stageId, ownStage);
    // The newer settings, revision 20, arrive in the same tick as the move.
    EXPECT_EQ (restoredOne.plain ("room"), 4.0f); // synced on its change of stage
    EXPECT_EQ (freshOne.plain ("room"), 0.0f);
}

//==============================================================================
TEST_F (MemberTest, IsolationTexts)
{
    struct Case
    {
        const char* host;
        const char* advice;
    };
    // Host names match by a part of the text and regardless of case. "fl studio reaper" fits two
    // entries, and the one for REAPER goes first.
    const std::vector<Case> cases {
        { "REAPER x64", "REAPER is running this instance in a separate or dedicated process. Run every Sennwick instance in the same process, then reload the project." },
        { "Bitwig Studio", "Bitwig is hosting Sennwick in separate plug-in processes. Host all Sennwick instances together (the plug-in hosting mode), then reload the project." },
        { "FL Studio 21", "FL Studio has bridged this instance. Turn off \"Make bridged\" in the plug-in wrapper for every Sennwick instance, then reload." },
        { "fl studio reaper", "REAPER is running this instance in a separate or dedicated process. Run every Sennwick instance in the same process, then reload the project." },
        { "Unknown", "Your host may be running plug-ins in separate processes. Load every Sennwick instance in the same process, then reload the project." },
    };

    // The stage size remembered in the document is what the message compares with; the member
    // itself sees no one else here.
    proc.doc.lastStageSize = 5;
    step (2998); // the member was created 1 ms before the test began
    EXPECT_EQ (member.isolationMessage(), "");
    // 1 + 2998 + 1 = 3000 ms of age, from which the message may show.
    step (1);
    for (const auto& c : cases)
    {
        // The text is built at each call from the current host name, so no tick is needed between
        // the cases.
        proc.host = c.host;
        EXPECT_EQ (member.isolationMessage(), juce::String ("This instance was on a stage of 5 sources and now sees none. ") + c.advice
                                                  + " Its sound is unaffected: every instance renders its own track.");
    }

    // A remembered size of 1 means it was alone before too, so nothing is missing.
    proc.doc.lastStageSize = 1;
    EXPECT_EQ (member.isolationMessage(), "");
    // Back to 5, so that the silence below comes from having seen another instance and not from
    // the remembered size.
    proc.doc.lastStageSize = 5;
    member.notePeerEvents (seenBy (2));
    step();
    EXPECT_EQ (member.isolationMessage(), "");
    member.notePeerEvents (seenBy (1));
    step();
    EXPECT_EQ (member.isolationMessage(), ""); // once it has seen another, never again
}

//==============================================================================
namespace
{
Plot defaultPlot()
{
    for (auto& p : loadPlotPresets())
        if (isDefaultPlot (p.id))
            return p;
    // A function that returns a value cannot use the ASSERT macros, so the failure is recorded and
    // the caller goes on with an empty plot.
    ADD_FAILURE() << "no default plot";
    return {};
}

// Depth weighs one and a half times as much as width: 0.1 across counts as 0.1, but 0.1 deep as
// 0.15. Two sources are clear of each other from 0.16 on.
float gridDistance (juce::Point<float> a, juce::Point<float> b)
{
    return std::hypot (a.x - b.x, 1.5f * (a.y - b.y));
}
} // namespace

TEST_F (MemberTest, ALoneNewInstanceTakesItsPlotSpot)
{
    proc.doc.role = "vocal";
    step (StageMember::dueMillis);
    const auto expected = placeByPlot (defaultPlot(), { PlotMember { proc.doc.uuid, "vocal", {}, 100.0f, -120.0f } }).front();
    EXPECT_NEAR (proc.plain ("x"), expected.x, 1.0e-6f);
    EXPECT_NEAR (proc.plain ("z"), expected.z, 1.0e-6f);
    EXPECT_NEAR (proc.plain ("width"), expected.width, 0.051f);

    // It runs once: moving the source afterwards is left alone.
    proc.setPlain ("x", -0.7f);
    step (StageMember::dueMillis);
    EXPECT_FLOAT_EQ (proc.plain ("x"), -0.7f);
}

TEST_F (MemberTest, ASecondInstanceOfTheRoleGoesToTheNearestClearGridPoint)
{
    proc.doc.role = "vocal";
    // The spot a lone vocal would get; the peer is put right on it, so the member has to look
    // elsewhere.
    const auto spot = placeByPlot (defaultPlot(), { PlotMember { Uuid::random(), "vocal", {}, 100.0f, -120.0f } }).front();
    auto first = peerRecord (11, clock.wall - 5000);
    first.setX (spot.x);
    first.setZ (spot.z);
    first.setRoleIndex (0);
    transport.records = { first };
    clock.advance (StageMember::dueMillis);
    member.tick();

    const juce::Point<float> placed (proc.plain ("x"), proc.plain ("z"));
    const juce::Point<float> target (spot.x, spot.z);
    EXPECT_GE (gridDistance (placed, target), 0.16f);
    // Searches the whole grid, x from -0.9 to 0.9 and z from 0.05 to 0.95 in steps of 0.05, for
    // the clear point nearest the spot. Distances are compared and not positions, since several
    // points may be equally near.
    float best = 1e9f;
    for (int i = 0; i <= 36; ++i)
        for (int j = 0; j <= 18; ++j)
        {
            const juce::Point<float> c ((float) i * 0.05f - 0.9f, (float) j * 0.05f + 0.05f);
            if (gridDistance (c, target) >= 0.16f)
                best = std::min (best, gridDistance (c, target));
        }
    EXPECT_NEAR (gridDistance (placed, target), best, 1.0e-5f);
}

TEST_F (StageFixture, PlacementCountsAStandaloneNeighbourButNotALeftOutOne)
{
    // A record left out of the stage (0x200) occupies no spot; a standalone one still does.
    struct Case
    {
        std::uint32_t flag;
        bool movesAside;
    };
    for (const auto c : { Case { Flag::foreign, false }, Case { Flag::standalone, true } })
    {
        SCOPED_TRACE (c.flag);
        // Placement runs once in a member's life, so each case needs a new one.
        processors.clear();
        auto& p = add();
        p.doc.role = "vocal";
        const auto spot = placeByPlot (defaultPlot(), { PlotMember { p.doc.uuid, "vocal", {}, 100.0f, -120.0f } }).front();
        auto neighbour = peerRecord (21, clock.wall - 60000);
        neighbour.setX (spot.x);
        neighbour.setZ (spot.z);
        neighbour.setFlags (Flag::always | c.flag);
        transport.records = { neighbour };
        clock.advance (StageMember::dueMillis);
        p.member->tick();

        const juce::Point<float> placed (p.plain ("x"), p.plain ("z"));
        if (c.movesAside)
            EXPECT_GE (gridDistance (placed, { spot.x, spot.z }), 0.16f);
        else
            EXPECT_LT (gridDistance (placed, { spot.x, spot.z }), 1.0e-5f);
    }
}

TEST_F (MemberTest, OnACrowdedStageTheGridPointWithTheMostClearanceIsTaken)
{
    // Sources every 0.2 across and 0.1 deep leave no grid point 0.16 clear of them all.
    std::vector<juce::Point<float>> occupied;
    transport.records.clear();
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
        {
            // A little off the lattice, so the clearances differ and one point is the best.
            const juce::Point<float> at ((float) i * 0.2f - 1.0f + 0.013f * (float) (j % 3), (float) j * 0.1f);
            auto r = peerRecord ((std::uint64_t) (100 + i * 11 + j), clock.wall - 60000);
            r.setX (at.x);
            r.setZ (at.y);
            transport.records.push_back (r);
            occupied.push_back (at);
        }

    juce::Point<float> expected;
    float bestClearance = -1.0f;
    for (int i = 0; i <= 36; ++i)
        for (int j = 0; j <= 18; ++j)
        {
            const juce::Point<float> c ((float) i * 0.05f - 0.9f, (float) j * 0.05f + 0.05f);
            const auto clearance = StageMember::nearestDistance (occupied, c.x, c.y);
            // Guards the premise: if one point were 0.16 clear, the nearest clear point would be
            // taken and this test would miss the crowded case.
            ASSERT_LT (clearance, 0.16f);
            if (clearance > bestClearance)
            {
                bestClearance = clearance;
                expected = c;
            }
        }

    // Reaches the due time without step(), which would take a snapshot after the records were
    // filled in by hand.
    clock.advance (StageMember::dueMillis);
    member.tick();
    EXPECT_NEAR (proc.plain ("x"), expected.x, 1.0e-6f);
    EXPECT_NEAR (proc.plain ("z"), expected.y, 1.0e-6f);
}

TEST_F (MemberTest, AnInstanceAwayFromTheDefaultsIsNeverMoved)
{
    proc.setPlain ("x", 0.3f);
    step (StageMember::dueMillis);
    EXPECT_FLOAT_EQ (proc.plain ("x"), 0.3f);
    // x alone was off its default, yet the placement is skipped as a whole: z keeps its default of
    // 0.1.
    EXPECT_FLOAT_EQ (proc.plain ("z"), 0.1f);
}

TEST_F (StageFixture, ThreeInstancesInsertedTogetherEndUpApart)
{
    auto& a = add();
    auto& b = add();
    auto& c = add();
    for (auto* p : { &a, &b, &c })
        p->doc.role = "guitar";
    // Many steps and not one long one, because the members learn of each other's positions through
    // the snapshots.
    for (int i = 0; i < 30; ++i)
        step();

    // The distance is checked for each of the three pairs, with a small allowance for rounding.
    const std::array<juce::Point<float>, 3> spots { { { a.plain ("x"), a.plain ("z") }, { b.plain ("x"), b.plain ("z") }, { c.plain ("x"), c.plain ("z") } } };
    for (std::size_t i = 0; i < spots.size(); ++i)
        for (std::size_t j = i + 1; j < spots.size(); ++j)
            EXPECT_GE (gridDistance (spots[i], spots[j]), 0.16f - 1.0e-5f) << i << " " << j;
}

TEST_F (StageFixture, TheStandaloneMemberNeitherSyncsNorFollowsNorPlaces)
{
    auto& stem = add (true);
    auto peer = peerRecord (3, clock.wall - 9000);
    // Room 5 at revision 30 is well ahead of the member's settings, so an ordinary member would
    // adopt it at its join sync.
    setGlobals (peer, 5.0f, 30);
    transport.records = { peer };
    for (int i = 0; i < 40; ++i)
    {
        clock.advance (StageMember::tickMillis);
        stem.member->tick();
    }
    // Room 0, x 0 and z 0.1 are the defaults: neither the sync nor the placement has touched them.
    EXPECT_EQ (stem.plain ("room"), 0.0f);
    EXPECT_FLOAT_EQ (stem.plain ("x"), 0.0f);
    EXPECT_FLOAT_EQ (stem.plain ("z"), 0.1f);
    EXPECT_TRUE (stem.member->readRecord().hasFlag (Flag::standalone));

    // It still takes the stage it is handed.
    PeerFindings f;
    f.stageToAdopt = Uuid::random();
    stem.member->notePeerEvents (f);
    stem.member->tick();
    EXPECT_EQ (stem.doc.stageId, *f.stageToAdopt);
}
