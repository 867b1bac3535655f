/*
 * Exercises a table of member slots, each with a record and a mailbox of 32 command cells, from
 * its byte layout up to racing threads. A test claims a slot and then publishes records or drains
 * commands through the returned handle, while senders find the slot by uuid. Several tests write
 * the slot's shared words directly to build the state a stalled sender would leave. Where the
 * fakes are installed, time and process liveness come from fakeNow and fakeLiveness, so ages are
 * exact. The threaded tests at the end balance what was sent or read against the table's counters.
 */
#include "PeerTestSupport.h"

#include "core/stage/Fnv.h"
#include "core/peers/RecordSanitiser.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>
#include <cmath>
#include <set>
#include <thread>

using namespace peertest;
using namespace sennwick::peers::layout;

namespace
{
// The number n comes back as the command's argument, so a test can tell which send a drained
// command came from; n = 3 gives the argument 3 and the value 1.5.
Command commandWithValue (int n)
{
    return Command::make (7, n, static_cast<float> (n) * 0.5f);
}

// Collects what one drain call hands over, in that order. The watch belongs to the caller because
// a stall is timed across several drains; a fresh one for each call would start the timing again.
// Dropped commands do not appear in the result.
std::vector<Command> drainAll (TableBus& bus, SlotHandle h, StallWatch& watch, int limit = PeerBus::kDrainIterations)
{
    std::vector<Command> got;
    bus.drain (h, watch, [&] (const Command& c) { got.push_back (c); }, limit);
    return got;
}

// The fake time and liveness outlive a single test, so they are put back before each one;
// otherwise a test that advanced the clock or declared a process dead would change the ages and
// answers in the next.
struct TableBusTest : ::testing::Test
{
    void SetUp() override
    {
        fakeNow = 1'000'000;
        fakeLiveness = Liveness::alive;
    }
};
} // namespace

TEST (PeerLayout, OffsetsAndSizes)
{
    // 256 slots of 4928 bytes make 1,261,568, and 256 more bytes give the total. The words at 640,
    // 704 and 768 lie 64 bytes apart, so no two of them share a 64-byte block.
    EXPECT_EQ (tableBytes (256), 1'261'824u);
    EXPECT_EQ (kSlotCells + 32 * kCellSize, 4928u);
    EXPECT_EQ (kSlotEnqueue, 640u);
    EXPECT_EQ (kSlotDequeue, 704u);
    EXPECT_EQ (kSlotSenders, 768u);
    EXPECT_EQ (Command::kSize, 56u);
    EXPECT_EQ (sizeof (Command), 56u);
    // The state fills the low 8 bits, the second argument the next 32 and the generation the top
    // 24. A generation of 0x1000000 has its one set bit just above those 24, so it reads back as
    // 0.
    EXPECT_EQ (stateWord (SlotState::live, 0x12345678u, 0xabcdef), 0xabcdef'12345678'02ull);
    EXPECT_EQ (generationOf (stateWord (SlotState::free, 1, 0x1000000)), 0u); // 24 bits
    char magic[8];
    std::memcpy (magic, &kMagic, 8);
    EXPECT_EQ (std::string (magic, 8), "ORVNSTG1");
}

TEST (PeerLayout, HeaderIsWrittenWithEveryLayoutNumber)
{
    TestTable t;
    auto* h = t.bytes();
    std::uint32_t v[8];
    // The numbers are compared with literals and not with the layout constants, so a changed
    // constant that moves the shared format makes this test fail.
    std::memcpy (v, h + 8, 32);
    EXPECT_EQ (v[0], 2u);
    EXPECT_EQ (v[1], 256u);
    EXPECT_EQ (v[2], 4928u);
    EXPECT_EQ (v[3], 256u);
    EXPECT_EQ (v[4], 512u);
    EXPECT_EQ (v[5], 56u);
    EXPECT_EQ (v[6], 32u);
    EXPECT_EQ (v[7], 0u);
    // No fake clock is installed here, so the creation time is real and gets 5 seconds of slack.
    EXPECT_NEAR (static_cast<double> (t.headerWord (kHeaderCreated)), static_cast<double> (sennwick::platform::wallClockMillis()), 5000.0);
    EXPECT_EQ (t.headerWord (kHeaderMagic), kMagic);
}

TEST (PeerCommand, CheckFoldsSixWordsAndFourBytes)
{
    // The check covers the first 52 of the 56 bytes. The hash is mixed with itself shifted right
    // by 29, then its two halves are combined into 32 bits. The sender id is set before seal,
    // because a change after sealing, such as the argument below, no longer fits the stored check.
    auto c = Command::make (3, -5, 0.25f);
    c.setSenderMemberId (0x1122334455667788ull);
    c.seal();
    const auto h = sennwick::stage::fnvWords64 (c.data(), 52);
    const auto f = h ^ (h >> 29);
    EXPECT_EQ (c.check(), static_cast<std::uint32_t> (f) ^ static_cast<std::uint32_t> (f >> 32));
    EXPECT_TRUE (c.hasValidCheck());
    c.setArgument (-4);
    EXPECT_FALSE (c.hasValidCheck());
}

TEST_F (TableBusTest, ClaimPublishReadRelease)
{
    TestTable t;
    t.setClock (&fakeClock);
    auto r = recordFor (1);
    // The first claim of a new slot gives generation 1. Release sets the state back to 0 but
    // leaves that number in the state word, so the next tenancy can count on from it.
    const auto h = t.claim (identityFor (r), r);
    ASSERT_EQ (h.index, 0);
    EXPECT_EQ (h.generation, 1u);
    EXPECT_EQ (t.headerWord (kHeaderClaims), 1u);

    std::vector<MemberVisit> seen;
    EXPECT_EQ (t.forEachMember ([&] (const MemberVisit& v) { seen.push_back (v); }, false, false), 1);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0].record, r);
    EXPECT_EQ (seen[0].generation, 1u);

    // Changing a field leaves the old check in place, so the record is sealed again before it is
    // published; a reader would otherwise count it as invalid and pass it over.
    r.setX (0.25f);
    r.seal();
    EXPECT_TRUE (t.publish (h, r));
    seen.clear();
    t.forEachMember ([&] (const MemberVisit& v) { seen.push_back (v); }, false, false);
    EXPECT_FLOAT_EQ (seen.at (0).record.x(), 0.25f);

    t.release (h);
    EXPECT_EQ (countMembers (t), 0);
    EXPECT_FALSE (t.publish (h, r));
    EXPECT_FALSE (t.heartbeat (h, fakeNow));
    t.release (h); // a second release does nothing
    EXPECT_EQ (stateOf (sharedWord (t.slot (0), kSlotState).load()), 0);
    EXPECT_EQ (generationOf (sharedWord (t.slot (0), kSlotState).load()), 1u);
}

TEST_F (TableBusTest, StaleRecordsAreLeftOutUnlessAsked)
{
    TestTable t;
    t.setClock (&fakeClock);
    const auto r = recordFor (1);
    t.claim (identityFor (r), r);
    // After 3000 ms without a heartbeat an ordinary walk skips the record. With both flags set the
    // visitor still gets it, marked as stale and with its age.
    fakeNow += 3000;
    EXPECT_EQ (countMembers (t), 0);
    std::vector<MemberVisit> seen;
    t.forEachMember ([&] (const MemberVisit& v) { seen.push_back (v); }, true, true);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_TRUE (seen[0].stale);
    EXPECT_EQ (seen[0].ageMillis, 3000u);
}

TEST_F (TableBusTest, MailboxFullAt33AndDeliveredAgainAfterADrain)
{
    TestTable t;
    const auto r = recordFor (1);
    const auto h = t.claim (identityFor (r), r);
    // Arguments 0 to 31 fill the 32 cells and the send of 32 finds none free. Nothing is
    // overwritten to make room: the drain below still returns 0 to 31 in order.
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (t.send (r.uuid(), commandWithValue (i)), PostResult::delivered) << i;
    EXPECT_EQ (t.send (r.uuid(), commandWithValue (32)), PostResult::mailboxFull);

    StallWatch watch;
    const auto got = drainAll (t, h, watch);
    ASSERT_EQ (got.size(), 32u);
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (got[std::size_t (i)].argument(), i);
        // The command was made without a target. Send fills in the uuid and the member id of the
        // slot it found, and the drain drops a command whose member id does not fit.
        EXPECT_EQ (got[std::size_t (i)].targetUuid(), r.uuid());
        EXPECT_EQ (got[std::size_t (i)].targetMemberId(), r.memberId());
    }
    EXPECT_EQ (t.send (r.uuid(), commandWithValue (33)), PostResult::delivered);
    EXPECT_EQ (t.send (uuidOf (99), commandWithValue (0)), PostResult::notFound);
}

TEST_F (TableBusTest, DrainTakesNoMoreThanAskedAndLeavesTheRestWaiting)
{
    TestTable t;
    const auto r = recordFor (1);
    const auto h = t.claim (identityFor (r), r);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (t.send (r.uuid(), commandWithValue (i)), PostResult::delivered);
    StallWatch watch;
    // Taking 5 leaves 5 to 31 waiting, which is 27 commands. The new ones, 100 to 104, queue
    // behind them and bring the mailbox back to 32, so the next drain begins with 5 and ends with
    // 104.
    EXPECT_EQ (drainAll (t, h, watch, 5).size(), 5u);
    // Five cells came free; the mailbox is full again after five more.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (t.send (r.uuid(), commandWithValue (100 + i)), PostResult::delivered);
    EXPECT_EQ (t.send (r.uuid(), commandWithValue (200)), PostResult::mailboxFull);
    const auto rest = drainAll (t, h, watch);
    ASSERT_EQ (rest.size(), 32u);
    EXPECT_EQ (rest.front().argument(), 5);
    EXPECT_EQ (rest.back().argument(), 104);
}

TEST_F (TableBusTest, CorruptAndMisaddressedCommandsAreDropped)
{
    TestTable t;
    const auto r = recordFor (1);
    const auto h = t.claim (identityFor (r), r);
    ASSERT_EQ (t.send (r.uuid(), commandWithValue (1)), PostResult::delivered);
    ASSERT_EQ (t.send (r.uuid(), commandWithValue (2)), PostResult::delivered);
    ASSERT_EQ (t.send (r.uuid(), commandWithValue (3)), PostResult::delivered);
    // Flip a bit of the first command's value; give the second another target member.
    t.slot (0)[kSlotCells + kCellCommand + Command::kValue] ^= 0x01;
    // The second cell is sealed again after the change, so its check is good and it fails on the
    // address alone. The first keeps its old check over a changed byte and is counted under the
    // bad checks instead.
    auto* second = t.slot (0) + kSlotCells + kCellSize + kCellCommand;
    Command c;
    std::memcpy (c.data(), second, Command::kSize);
    c.setTargetMemberId (42);
    c.seal();
    std::memcpy (second, c.data(), Command::kSize);

    StallWatch watch;
    // A dropped command still uses up its cell, so the drain goes on to the third command instead
    // of stopping at the first bad one.
    const auto got = drainAll (t, h, watch);
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0].argument(), 3);
    EXPECT_EQ (t.counters().badCheckCommands.load(), 1u);
    EXPECT_EQ (t.counters().misaddressedCommands.load(), 1u);
}

TEST_F (TableBusTest, ReleaseClosesTheMailboxAndCountsUnreadCommands)
{
    TestTable t;
    const auto r = recordFor (1);
    const auto h = t.claim (identityFor (r), r);
    t.send (r.uuid(), commandWithValue (1));
    t.send (r.uuid(), commandWithValue (2));
    // The two waiting commands are counted as dropped, so that those delivered equal those drained
    // plus those dropped; the last test of the racing threads relies on this sum. The closed mark
    // then goes into all 32 cells, including the 30 that were never used.
    t.release (h);
    EXPECT_EQ (t.counters().droppedCommands.load(), 2u);
    EXPECT_EQ (t.send (r.uuid(), commandWithValue (3)), PostResult::notFound);
    // A sender that found the slot before the release meets a closed mailbox.
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ (sharedWord (t.slot (0), kSlotCells + std::size_t (k) * kCellSize).load(), kClosed);
}

TEST_F (TableBusTest, GenerationWrapsToZero)
{
    TestTable t;
    // The free slot is given the highest 24-bit generation, so the claim has to step from 0xffffff
    // to 0. A handle with generation 0 publishes and drains like any other, so 0 must not be taken
    // for an empty handle.
    sharedWord (t.slot (0), kSlotState).store (stateWord (SlotState::free, 0, 0xffffff));
    const auto r = recordFor (1);
    const auto h = t.claim (identityFor (r), r);
    ASSERT_EQ (h.index, 0);
    EXPECT_EQ (h.generation, 0u);
    EXPECT_TRUE (t.publish (h, r));
    EXPECT_EQ (t.send (r.uuid(), commandWithValue (5)), PostResult::delivered);
    StallWatch watch;
    EXPECT_EQ (drainAll (t, h, watch).size(), 1u);
    EXPECT_EQ (countMembers (t), 1);
}

TEST_F (TableBusTest, FullTableAnswersNoSlot)
{
    TestTable t (true, 4);
    t.setClock (&fakeClock);
    // Free slots are handed out from the lowest index up. The table is shared and could take over
    // old slots, but the fake clock stands still, so the four tenants stay fresh and the fifth
    // claim gets -1.
    for (int i = 0; i < 4; ++i)
    {
        const auto r = recordFor (i);
        ASSERT_EQ (t.claim (identityFor (r), r).index, i);
    }
    const auto r = recordFor (9);
    EXPECT_EQ (t.claim (identityFor (r), r).index, -1);
}

TEST_F (TableBusTest, WrongSizeOrFlippedBitIsNeverVisited)
{
    for (const int variant : { 0, 1, 2 })
    {
        TestTable t;
        auto r = recordFor (1);
        const auto h = t.claim (identityFor (r), r);
        // Variant 0 has a wrong size under a check that fits it, so the size test has to catch it.
        // Variants 1 and 2 flip a bit under the old check, in byte 200 and in the last byte before
        // the check at 504.
        auto bad = r;
        if (variant == 0)
        {
            bad.data()[4] = 0xff; // size 511
            bad.data()[4] = 511 & 0xff;
            bad.data()[5] = 511 >> 8;
            const auto check = bad.computeCheck(); // a consistent check, but the wrong size
            std::memcpy (bad.data() + 504, &check, 8);
        }
        else
        {
            bad.data()[variant == 1 ? 200 : 503] ^= 0x10;
        }
        // Publish accepts the damaged record; it is the walk that tests size and check, skips the
        // record and counts it.
        ASSERT_TRUE (t.publish (h, bad));
        EXPECT_EQ (countMembers (t), 0) << variant;
        EXPECT_EQ (t.counters().invalidRecords.load(), 1u) << variant;
    }
}

TEST_F (TableBusTest, OwnPreviousProcessSlotIsTakenOverAndEvicted)
{
    TestTable t (true);
    t.setClock (&fakeClock);
    auto old = recordFor (1);
    // A slot left behind by an earlier process that had our id but started at another time.
    const auto h = t.claim (identityFor (old, t.ownProcessStartTime() + 12345), old);
    ASSERT_TRUE (h.valid());
    EXPECT_EQ (countMembers (t), 1); // fresh: read without asking
    // After 600 ms the slot is no longer fresh. Its start time is 12345 off ours, so despite the
    // equal id its owner is not this process and the slot may be evicted. The eviction is counted
    // in this object and in the shared header, and it ends the tenancy, so the old handle can no
    // longer publish.
    fakeNow += 600;
    EXPECT_EQ (countMembers (t, false, false), 0);
    EXPECT_EQ (countMembers (t, false, true), 0);
    EXPECT_EQ (t.counters().evictions.load(), 1u);
    EXPECT_EQ (t.headerWord (kHeaderEvictions), 1u);
    EXPECT_FALSE (t.publish (h, old));
}

TEST_F (TableBusTest, LivenessDecidesTakeOverInASharedTable)
{
    // Each row gives the answer about the other process, the age of its heartbeat in milliseconds
    // and whether its slot may be taken. A process known to be gone loses the slot at 600 but not
    // at 100, a living one keeps it at 600, and one that cannot be judged keeps it at 600 and
    // loses it at 30000.
    struct Case
    {
        Liveness answer;
        std::uint64_t age;
        bool taken;
    };
    for (const auto& c : { Case { Liveness::alive, 600, false }, Case { Liveness::noSuchProcess, 600, true },
                           Case { Liveness::pidReused, 600, true }, Case { Liveness::exited, 600, true },
                           Case { Liveness::undetermined, 600, false }, Case { Liveness::undetermined, 30000, true },
                           Case { Liveness::noSuchProcess, 100, false } })
    {
        // With a single slot the second claim has nowhere else to go, so a valid handle means that
        // the other tenant was displaced.
        TestTable t (true, 1);
        t.setClock (&fakeClock);
        t.setLivenessQuery (&fakeQuery);
        auto other = recordFor (1, 999999);
        ASSERT_TRUE (t.claim (identityFor (other, 5), other).valid());
        fakeNow += c.age;
        fakeLiveness = c.answer;
        const auto mine = recordFor (2);
        const auto h = t.claim (identityFor (mine), mine);
        EXPECT_EQ (h.valid(), c.taken) << int (c.answer) << " " << c.age;
        EXPECT_EQ (t.counters().takeOvers.load(), c.taken ? 1u : 0u);
        EXPECT_EQ (t.headerWord (kHeaderTakeOvers), c.taken ? 1u : 0u);
        if (c.taken)
        {
            // A takeover starts a new tenancy, so the generation goes from 1 to 2 and the
            // displaced owner's handle no longer matches.
            EXPECT_EQ (h.generation, 2u);
        }
        fakeNow = 1'000'000;
    }
}

TEST_F (TableBusTest, ALocalTableNeverTakesOverOrAsks)
{
    // False makes this a local table. A dead owner and a heartbeat 60 s old would cost it the slot
    // in a shared one; here the claim fails and a walk with both flags set still counts the
    // member.
    TestTable t (false, 1);
    t.setClock (&fakeClock);
    t.setLivenessQuery (&fakeQuery);
    fakeLiveness = Liveness::noSuchProcess;
    const auto other = recordFor (1, 999999);
    t.claim (identityFor (other), other);
    fakeNow += 60000;
    const auto mine = recordFor (2);
    EXPECT_FALSE (t.claim (identityFor (mine), mine).valid());
    EXPECT_EQ (countMembers (t, true, true), 1);
}

TEST_F (TableBusTest, ClaimWaitsForSendersAndCountsOnlyAForcedClaim)
{
    TestTable t (false, 1);
    t.setClock (&fakeClock);
    const auto r = recordFor (1);
    const auto h = t.claim (identityFor (r), r);
    t.release (h);
    // A sender still inside the mailbox of the released tenancy.
    sharedWord (t.slot (0), kSlotSenders).store ((h.generation << 32) + 1);
    const auto next = recordFor (2);
    EXPECT_FALSE (t.claim (identityFor (next), next).valid());
    EXPECT_EQ (t.counters().deferredClaims.load(), 1u);
    EXPECT_EQ (t.counters().forcedClaims.load(), 0u);

    // A heartbeat at the end of its range is not 5 s old, whatever an addition would wrap to.
    sharedWord (t.slot (0), kSlotHeartbeat).store (~0ull - 100);
    // The heartbeat is now 2^64 - 101. A test of the form heartbeat + 5000 <= now would wrap to
    // 4899, which is below 1,000,000, and would force the claim at once.
    EXPECT_FALSE (t.claim (identityFor (next), next).valid());
    sharedWord (t.slot (0), kSlotHeartbeat).store (fakeNow);

    fakeNow += 5000; // the heartbeat of the release is now 5 s old: pass 3 forces it
    // Without this way out, a sender that stopped for good inside the mailbox would block the slot
    // for ever.
    const auto forced = t.claim (identityFor (next), next);
    EXPECT_TRUE (forced.valid());
    EXPECT_EQ (t.counters().forcedClaims.load(), 1u);

    // An ordinary claim of a free slot is not counted as forced.
    t.release (forced);
    EXPECT_TRUE (t.claim (identityFor (r), r).valid());
    EXPECT_EQ (t.counters().forcedClaims.load(), 1u);
}

TEST_F (TableBusTest, AStalledCellOfThisProcessIsNeverSkipped)
{
    TestTable t (true);
    t.setClock (&fakeClock);
    const auto r = recordFor (1);
    const auto h = t.claim (identityFor (r), r);
    // A sender of this process took position g<<32 and marked it busy, then stalled.
    auto* slot = t.slot (0);
    // Mailbox positions start at the generation shifted left by 32, which keeps those of different
    // tenancies apart. Generation 1 gives 4294967296, a multiple of 32, so the first position
    // falls in cell 0.
    const auto p = h.generation << 32;
    sharedWord (slot, kSlotEnqueue).store (p + 1);
    sharedWord (slot, kSlotCells + kCellWriterPid).store (t.ownProcessId());
    sharedWord (slot, kSlotCells + kCellSequence).store (p | kBusyBit);
    StallWatch watch;
    // The drains run at 0, 10, 20, 30 and 40 s on the same watch, far beyond the 250 ms that are
    // enough for a dead sender. The dequeue position stays at p, since a living sender may still
    // finish its write and skipping the cell would lose that command.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE (drainAll (t, h, watch).empty());
        fakeNow += 10000;
    }
    EXPECT_EQ (t.counters().stalledCells.load(), 0u);
    EXPECT_EQ (sharedWord (slot, kSlotDequeue).load(), p);
}

TEST_F (TableBusTest, AStalledCellOfADeadSenderIsSkippedAfter250ms)
{
    TestTable t (true);
    t.setClock (&fakeClock);
    t.setLivenessQuery (&fakeQuery);
    const auto r = recordFor (1);
    const auto h = t.claim (identityFor (r), r);
    auto* slot = t.slot (0);
    const auto p = h.generation << 32;
    sharedWord (slot, kSlotEnqueue).store (p + 1);
    sharedWord (slot, kSlotCells + kCellWriterPid).store (999999);
    sharedWord (slot, kSlotCells + kCellSequence).store (p | kBusyBit);
    fakeLiveness = Liveness::noSuchProcess;
    StallWatch watch;
    EXPECT_TRUE (drainAll (t, h, watch).empty()); // starts watching
    fakeNow += 249;
    EXPECT_TRUE (drainAll (t, h, watch).empty());
    // The wait counts from the drain that first met the busy cell, so 249 ms is too early and 250
    // is enough. The enqueue word already stands at p + 1, so the new command goes into cell 1 and
    // the drain steps over cell 0 to reach it.
    fakeNow += 1;
    ASSERT_EQ (t.send (r.uuid(), commandWithValue (8)), PostResult::delivered);
    const auto got = drainAll (t, h, watch);
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0].argument(), 8);
    EXPECT_EQ (t.counters().stalledCells.load(), 1u);
}

TEST_F (TableBusTest, SanitisedRecordsAreSafeToUse)
{
    TestTable t;
    // The fields are spoiled first and the record sealed afterwards, so it passes the check and
    // reaches the sanitising step. Unsealed, it would be dropped as invalid and the visitor would
    // not be called.
    auto r = recordFor (1);
    r.setX (std::numeric_limits<float>::quiet_NaN());
    r.setZ (7.0f);
    r.setGlobal (0, 99.6f);
    r.setGlobal (5, -3.0f);
    r.setRoleIndex (200);
    r.setMembersSeen (-4);
    r.setBandLevel (3, std::numeric_limits<float>::infinity());
    r.data()[MemberRecord::Offset::trackName] = 'A';
    r.data()[MemberRecord::Offset::trackName + 1] = static_cast<std::uint8_t> (0xc3); // cut character
    std::memset (r.data() + MemberRecord::Offset::hostName, 'h', 32);                 // no terminator
    r.seal();
    t.claim (identityFor (r), r);
    std::vector<MemberRecord> seen;
    t.forEachMember ([&] (const MemberVisit& v) { seen.push_back (v.record); }, false, false);
    ASSERT_EQ (seen.size(), 1u);
    const auto& s = seen[0];
    // The corrected record has to carry a new check to be valid here. Numbers go to the nearest
    // end of their range, z from 7 to 1 and the first global from 99.6 to 15, while NaN has no
    // nearest end and becomes 0.
    EXPECT_TRUE (s.isValid());
    EXPECT_EQ (s.x(), 0.0f);
    EXPECT_EQ (s.z(), 1.0f);
    EXPECT_EQ (s.global (0), 15.0f);
    EXPECT_EQ (s.global (5), 0.0f);
    EXPECT_EQ (s.roleIndex(), sennwick::stage::kOtherRoleIndex);
    EXPECT_EQ (s.membersSeen(), 1);
    EXPECT_TRUE (std::isfinite (s.bandLevel (3)));
    // 0xc3 opens a two-byte UTF-8 character whose second byte is absent, so the text ends before
    // it. The host name fills all 32 bytes; one is given up for the terminator, which leaves 31.
    EXPECT_EQ (s.trackName(), "A");
    EXPECT_EQ (s.hostName().length(), 31);
    auto clean = recordFor (2);
    EXPECT_TRUE (sanitiseRecord (clean));
}

TEST_F (TableBusTest, APublisherAgainstReadersGivesNoInvalidVisit)
{
    TestTable t;
    auto r = recordFor (1);
    const auto h = t.claim (identityFor (r), r);
    std::atomic<bool> stop { false };
    std::thread writer ([&] {
        // The writer changes its own copy, because the readers compare uuids with r at the same
        // time.
        auto w = r;
        for (std::uint32_t i = 0; ! stop.load(); ++i)
        {
            w.setPublishCount (i);
            w.setX (static_cast<float> (i % 200) / 100.0f - 1.0f);
            w.seal();
            t.publish (h, w);
        }
    });
    std::atomic<int> visits { 0 }, wrong { 0 };
    std::vector<std::thread> readers;
    for (int k = 0; k < 2; ++k)
        readers.emplace_back ([&] {
            for (int i = 0; i < 20000; ++i)
                t.forEachMember ([&] (const MemberVisit& v) {
                    visits.fetch_add (1);
                    if (! v.record.isValid() || v.record.uuid() != r.uuid())
                        wrong.fetch_add (1);
                }, false, false);
        });
    // The readers are joined before the writer is told to stop, so publishing goes on until the
    // last walk is over.
    for (auto& th : readers)
        sennwick::test::joinWithin (th, "a reader of the table");
    stop = true;
    sennwick::test::joinWithin (writer, "the writer of the table");
    EXPECT_EQ (t.counters().invalidRecords.load(), 0u);
    EXPECT_EQ (wrong.load(), 0);
    EXPECT_GT (visits.load(), 0);
    // Two readers make 20000 walks each over one member, and a walk must end in a visit or in an
    // abandoned read. A copy torn by the writer may thus neither be counted as invalid nor vanish
    // uncounted.
    EXPECT_EQ (visits.load() + int (t.counters().readsAbandoned.load()), 40000);
}

TEST_F (TableBusTest, ManySendersOneDrainerDeliverEachCommandExactlyOnceOrReportFull)
{
    TestTable t;
    const auto r = recordFor (1);
    const auto h = t.claim (identityFor (r), r);
    // Each number encodes its sender: sender 2 sends 6000 to 8999, and 6007 / 3000 gives 2 again.
    constexpr int kSenders = 4, kPerSender = 3000;
    std::atomic<int> sendersDone { 0 };
    std::vector<std::vector<int>> delivered (kSenders);
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back ([&, s] {
            for (int i = 0; i < kPerSender; ++i)
            {
                // A refused send is not tried again, so gaps in a sender's numbers are expected
                // and the order check below asks for rising numbers, not consecutive ones. Each
                // thread fills its own inner vector, which the main thread reads after the join,
                // so no lock is needed.
                const auto result = t.send (r.uuid(), Command::make (1, s * kPerSender + i, 0.0f));
                if (result == PostResult::delivered)
                    delivered[std::size_t (s)].push_back (s * kPerSender + i);
                else
                    ASSERT_TRUE (result == PostResult::mailboxFull || result == PostResult::busy || result == PostResult::lostRace)
                        << int (result);
            }
            sendersDone.fetch_add (1);
        });
    std::vector<int> received;
    StallWatch watch;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    // The drain has to run alongside the senders, as the mailbox holds 32 of up to 12000 commands.
    // A failed ASSERT in a sender leaves its lambda without raising sendersDone; the deadline then
    // ends this loop.
    while (sendersDone.load() < kSenders && std::chrono::steady_clock::now() < deadline)
        t.drain (h, watch, [&] (const Command& c) { received.push_back (c.argument()); });
    ASSERT_EQ (sendersDone.load(), kSenders) << "the senders did not finish within 30 s";
    for (auto& th : senders)
        sennwick::test::joinWithin (th, "a sender");
    // Picks up commands that arrived between the loop's last drain and the end of the last sender.
    t.drain (h, watch, [&] (const Command& c) { received.push_back (c.argument()); });

    // Multisets keep duplicates, so a command delivered twice is found as well as one that was
    // lost.
    std::multiset<int> want;
    for (auto& d : delivered)
        want.insert (d.begin(), d.end());
    const std::multiset<int> got (received.begin(), received.end());
    EXPECT_EQ (got, want);
    EXPECT_GT (got.size(), 0u);
    EXPECT_EQ (t.counters().stalledCells.load(), 0u);
    // Each sender's commands arrive in the order it sent them.
    for (int s = 0; s < kSenders; ++s)
    {
        int last = -1;
        for (int a : received)
            if (a / kPerSender == s)
            {
                EXPECT_GT (a, last);
                last = a;
            }
    }
}

TEST_F (TableBusTest, SendRacingReleaseNeverReportsDeliveredForALostCommand)
{
    for (int round = 0; round < 200; ++round)
    {
        // A new table in each round starts the dropped counter at zero, which the sum at the end
        // of the round needs.
        TestTable t (false, 2);
        const auto r = recordFor (1);
        const auto h = t.claim (identityFor (r), r);
        std::atomic<int> deliveredCount { 0 };
        std::thread sender ([&] {
            for (int i = 0; i < 40; ++i)
                if (t.send (r.uuid(), commandWithValue (i)) == PostResult::delivered)
                    deliveredCount.fetch_add (1);
        });
        StallWatch watch;
        int drained = 0;
        for (int i = 0; i < 3; ++i)
            drained += t.drain (h, watch, [] (const Command&) {});
        t.release (h);
        sennwick::test::joinWithin (sender, "the sender racing the release");
        // Whatever the drain did not take was counted as dropped by the release.
        EXPECT_EQ (deliveredCount.load(), drained + int (t.counters().droppedCommands.load()));
    }
}
