/*
 * Tests the band spectrum, the hub snapshot, the stage findings and the peer hub itself, from
 * plain arithmetic up to a running worker. The findings tests build sealed records with hosted()
 * and pass them through findingsFor(), so they need no hub. The hub tests add a FakeMember, send
 * commands by uuid and call tick() by hand, then look at the snapshot, the inbox and the findings
 * which that tick left behind. Only the last test lets the hub's own worker do the ticking. A
 * member is removed before it goes out of scope, because the hub works on the object it was given.
 */
#include "PeerTestSupport.h"

#include "core/peers/PeerHub.h"
#include "platform/SharedMemory.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>

using namespace peertest;

namespace
{
/** A stage member as the hub sees it, with its inbox and the findings it was handed. */
class FakeMember : public HubMember
{
public:
    // recordFor() adds n to start, so FakeMember (1) starts at 1001 and FakeMember (2, 2000) at
    // 2002. The lower start time makes the first one the elder when the findings decide who
    // creates a stage.
    explicit FakeMember (int n, std::uint64_t start = 1000) : record (recordFor (n, sennwick::platform::currentProcessId(), start)) {}

    MemberRecord readRecord() override
    {
        std::lock_guard<std::mutex> l (lock);
        return record;
    }
    void analyse (BandSpectrum&) override {}
    // The hub moves no more than this many commands out of the mailbox in a tick: with 126 queued
    // and a capacity of 128 it may hand over two.
    int inboxRoom() override
    {
        std::lock_guard<std::mutex> l (lock);
        return kInboxCapacity - static_cast<int> (inbox.size());
    }
    // Refuses a command once the inbox is full instead of growing it, which keeps inboxRoom() from
    // going below zero.
    bool queueCommand (const Command& c) override
    {
        std::lock_guard<std::mutex> l (lock);
        if (inbox.size() >= std::size_t (kInboxCapacity))
            return false;
        inbox.push_back (c);
        return true;
    }
    // Keeps only the latest findings, while noted goes up with each call and so shows that a tick
    // reached this member.
    void notePeerEvents (const PeerFindings& f) override
    {
        std::lock_guard<std::mutex> l (lock);
        findings = f;
        ++noted;
    }

    // Changes the identity without calling seal() again. The new uuid becomes reachable through
    // the hub only after the next tick has read the record.
    void setUuid (const Uuid& u)
    {
        std::lock_guard<std::mutex> l (lock);
        record.setUuid (u);
    }
    // Takes and empties the inbox in one locked step, so a command queued meanwhile lands either
    // in the returned vector or in the fresh inbox. It also gives the next tick its full room
    // back.
    std::vector<Command> takeInbox()
    {
        std::lock_guard<std::mutex> l (lock);
        return std::exchange (inbox, {});
    }
    std::size_t inboxSize()
    {
        std::lock_guard<std::mutex> l (lock);
        return inbox.size();
    }
    PeerFindings lastFindings()
    {
        std::lock_guard<std::mutex> l (lock);
        return findings;
    }

    // A running worker calls the overrides from its own thread, so those that touch the fields
    // below take this lock. It is not recursive: a test that holds it to edit record must let go
    // before calling tick(), which reads the record under the same lock.
    std::mutex lock;
    MemberRecord record;
    std::vector<Command> inbox;
    PeerFindings findings;
    int noted = 0;
};

/** A mapping name private to this test run, unlinked when done. */
struct TestSegmentName
{
    // The process id keeps concurrent runs apart and the counter keeps the tests of one run apart.
    // Unlinking first removes a mapping left under the same name by an earlier process that ended
    // without running the destructor. Declare the name before the hub, so that the hub is
    // destroyed first and the name is unlinked last.
    TestSegmentName()
    {
        static int counter = 0;
        name = "Local\\orvn.test.hub." + std::to_string (sennwick::platform::currentProcessId()) + "." + std::to_string (++counter);
        unlink();
    }
    ~TestSegmentName() { unlink(); }
    void unlink() const { sennwick::platform::SharedMemory::unlinkName (sharedMemoryName (name).c_str()); }
    std::string name;
};

// With runWorker off nothing ticks on its own, so a test decides exactly when records are
// published, mailboxes drained and findings handed out, and can expect exact tick counts.
HubOptions testHub (const std::string& segment)
{
    HubOptions o;
    o.segment = segment;
    o.segmentOptions.waitMillis = 50;
    o.runWorker = false;
    return o;
}

SnapshotEntry entryOf (const MemberRecord& r, bool stale = false)
{
    SnapshotEntry e;
    e.record = r;
    e.stale = stale ? 1 : 0;
    return e;
}

// The offset of 1000 and the mark in byte 7, which uuidOf() does not set, keep stage ids from
// being mistaken for member uuids. For n = 1 the number is 1001, or 0x3e9, so byte 0 is 0xe9 and
// byte 1 is 0x03.
Uuid stageOf (int n)
{
    Uuid u = uuidOf (1000 + n);
    u.bytes[7] = 0x57;
    return u;
}

// Members share a host when hostPid matches, since the host start time is the same for every
// record made here; 5151 instead of the default 4242 makes another host. The process id is 100 +
// n, so two members of one host still differ in it. seal() comes last because it has to cover the
// fields set before it.
MemberRecord hosted (int n, std::uint64_t start, const Uuid& stage = {}, std::uint32_t hostPid = 4242)
{
    auto r = recordFor (n, 100 + static_cast<std::uint32_t> (n), start);
    r.setStageId (stage);
    r.setHostProcessId (hostPid);
    r.setHostProcessStartTime (777);
    r.seal();
    return r;
}

// The callback stands for creating a new stage. Its fixed answer, stageOf (99), lets a test tell a
// stage that was created from one that was adopted from a peer.
PeerFindings findingsFor (const MemberRecord& own, const std::vector<SnapshotEntry>& entries)
{
    return computeFindings (own, entries.data(), static_cast<int> (entries.size()), [] { return stageOf (99); });
}
} // namespace

TEST (BandSpectrum, ABinCentredSineReadsItsAmplitudeInItsBand)
{
    BandSpectrum spectrum;
    constexpr double rate = 48000.0;
    for (const double amplitude : { 1.0, 0.5, 0.01 })
    {
        // A bin whose main lobe (the bin and its two neighbours) lies inside one band.
        int band = -1, bin = -1;
        for (int b = 0; b < BandSpectrum::kBands && band < 0; ++b)
        {
            int lo = 0, end = 0;
            BandSpectrum::bandBins (b, rate, lo, end);
            if (end - lo >= 3)
            {
                // The range runs from lo up to but not including end, so with three or more bins
                // lo + 1 has a neighbour on both sides within the band.
                band = b;
                bin = lo + 1;
            }
        }
        ASSERT_GE (band, 0);
        std::vector<float> frame (BandSpectrum::kFrameSize);
        // The sine makes a whole number of cycles in the frame, so its energy stays around the
        // chosen bin and the band can be compared with the exact level: amplitude 1.0 gives 0 dB,
        // 0.5 about -6.02 dB and 0.01 gives -40 dB.
        for (int n = 0; n < BandSpectrum::kFrameSize; ++n)
            frame[std::size_t (n)] = static_cast<float> (amplitude * std::sin (2.0 * 3.14159265358979323846 * bin * n / BandSpectrum::kFrameSize));
        float out[BandSpectrum::kBands];
        spectrum.compute (frame.data(), rate, out);
        EXPECT_NEAR (out[band], 20.0 * std::log10 (amplitude), 0.01) << amplitude;
        for (int b = 0; b < BandSpectrum::kBands; ++b)
            EXPECT_LE (out[b], out[band] + 1e-3);
    }
}

TEST (BandSpectrum, BandEdgesAt24kHzAndSilence)
{
    int lo = 0, end = 0;
    BandSpectrum::bandBins (0, 24000.0, lo, end);
    EXPECT_EQ (lo, 2);
    EXPECT_EQ (end, 3);
    BandSpectrum::bandBins (39, 24000.0, lo, end);
    EXPECT_EQ (lo, 465);
    EXPECT_EQ (end, 512);

    BandSpectrum spectrum;
    std::vector<float> silence (BandSpectrum::kFrameSize, 0.0f);
    float out[BandSpectrum::kBands];
    spectrum.compute (silence.data(), 48000.0, out);
    for (float v : out)
        EXPECT_EQ (v, -120.0f);
    // A NaN sample together with a NaN rate has to end at the same -120 floor as silence, so that
    // no NaN reaches the band levels.
    silence[10] = std::numeric_limits<float>::quiet_NaN();
    spectrum.compute (silence.data(), std::numeric_limits<double>::quiet_NaN(), out);
    for (float v : out)
        EXPECT_EQ (v, -120.0f);
}

// The snapshot keeps 768 entries, so of 800 different members 32 are only counted as overflow,
// while visits() still counts all 800. Seeing member 3 again on bus 0 adds no entry but sets that
// bus's bit, which turns busMask from 2 into 3. The origin stays with the bus that brought the
// entry first.
TEST (HubSnapshot, MergesBusesAndCountsOverflow)
{
    HubSnapshot s;
    s.clear();
    MemberVisit v;
    for (int i = 0; i < 800; ++i)
    {
        v.record = recordFor (i, 7);
        v.slotIndex = static_cast<std::uint32_t> (i);
        s.insert (1, v);
    }
    v.record = recordFor (3, 7);
    s.insert (0, v);
    EXPECT_EQ (s.size(), 768);
    EXPECT_EQ (s.overflow(), 32);
    EXPECT_EQ (s.visits (1), 800);
    EXPECT_EQ (s[3].busMask, 3);
    EXPECT_EQ (s[3].origin, SnapshotEntry::kFromMapping);
    MemberRecord empty;
    v.record = empty;
    s.insert (0, v);
    EXPECT_EQ (s.size(), 768);
}

// Of two members without a stage the elder, started at 1001, creates one, and the younger, started
// at 2002, gets nothing to adopt yet. Once the elder's record carries a stage, the younger adopts
// that one and the callback's id is not used.
TEST (StageFindings, TwoFreshMembersOfOneHost)
{
    const auto elder = hosted (1, 1000), younger = hosted (2, 2000);
    const std::vector<SnapshotEntry> both { entryOf (elder), entryOf (younger) };
    const auto e = findingsFor (elder, both);
    EXPECT_EQ (e.membersSeen, 2);
    ASSERT_TRUE (e.stageToAdopt.has_value());
    EXPECT_EQ (*e.stageToAdopt, stageOf (99));
    EXPECT_FALSE (findingsFor (younger, both).stageToAdopt.has_value());

    const auto staged = hosted (1, 1000, stageOf (1));
    const auto y = findingsFor (younger, { entryOf (staged), entryOf (younger) });
    ASSERT_TRUE (y.stageToAdopt.has_value());
    EXPECT_EQ (*y.stageToAdopt, stageOf (1));
    EXPECT_FALSE (y.cloneFound);
}

TEST (StageFindings, Table)
{
    const auto s1 = stageOf (1), s2 = stageOf (2), s3 = stageOf (3);
    // Own starts at 5001 with revision 3 and already has a stage. The start times and revisions in
    // the table are to be read against these values.
    auto own = hosted (1, 5000, s1);
    own.setGlobalsRevision (3);
    own.seal();

    struct Case
    {
        const char* what;
        std::vector<SnapshotEntry> others;
        int seen;
        std::uint32_t revision;
        bool clone;
        std::optional<Uuid> other;
    };
    auto withRevision = [] (MemberRecord r, std::uint32_t rev) { r.setGlobalsRevision (rev); r.seal(); return r; };
    auto flagged = [] (MemberRecord r, std::uint32_t flag) { r.setFlags (r.flags() | flag); r.seal(); return r; };
    // Only the start time tells a clone from its original here. hosted (2, 10) starts at 12,
    // before own's 5001, so own is the clone; hosted (2, 9000) starts at 9002, so own is the
    // original and the copy counts as a peer.
    auto sameUuid = [&] (MemberRecord r) { r.setUuid (own.uuid()); r.seal(); return r; };

    // The peer revision is the highest among own and the peers that count: 9 replaces 3, but a
    // peer left out of the count changes nothing. Another stage is reported only when it has at
    // least two members and is the only such stage. Two members on s2 and one on s3 give s2; two
    // on each give no answer.
    const std::vector<Case> cases {
        { "alone", {}, 1, 3, false, std::nullopt },
        { "one peer on my stage", { entryOf (withRevision (hosted (2, 6000, s1), 9)) }, 2, 9, false, std::nullopt },
        { "a peer with no stage counts", { entryOf (hosted (2, 6000)) }, 2, 3, false, std::nullopt },
        { "another host never counts", { entryOf (hosted (2, 6000, s1, 5151)) }, 1, 3, false, std::nullopt },
        { "stale never counts", { entryOf (hosted (2, 6000, s1), true) }, 1, 3, false, std::nullopt },
        { "left-out records never count", { entryOf (flagged (hosted (2, 6000, s1), 0x200)) }, 1, 3, false, std::nullopt },
        { "older copy of my uuid, other host, stale", { entryOf (sameUuid (hosted (2, 10, {}, 5151)), true) }, 1, 3, true, std::nullopt },
        { "younger copy of my uuid is not my clone", { entryOf (sameUuid (hosted (2, 9000, s1))) }, 2, 3, false, std::nullopt },
        { "one other stage of two", { entryOf (hosted (2, 6000, s2)), entryOf (hosted (3, 6001, s2)), entryOf (hosted (4, 6002, s3)) }, 1, 3, false, s2 },
        { "two other stages of two", { entryOf (hosted (2, 6000, s2)), entryOf (hosted (3, 6001, s2)), entryOf (hosted (4, 6002, s3)), entryOf (hosted (5, 6003, s3)) }, 1, 3, false, std::nullopt },
        { "other stage of one", { entryOf (hosted (2, 6000, s2)) }, 1, 3, false, std::nullopt },
    };
    for (const auto& c : cases)
    {
        auto entries = c.others;
        // Own's record is part of the entries, as it is in a hub snapshot, which is why the member
        // that is alone still sees 1.
        entries.insert (entries.begin(), entryOf (own));
        const auto f = findingsFor (own, entries);
        EXPECT_EQ (f.membersSeen, c.seen) << c.what;
        EXPECT_EQ (f.peerRevision, c.revision) << c.what;
        EXPECT_EQ (f.cloneFound, c.clone) << c.what;
        if (c.clone)
        {
            EXPECT_EQ (f.cloneOf, own.uuid()) << c.what;
        }
        EXPECT_EQ (f.otherStage, c.other) << c.what;
        // Own has a stage in each case, so there is never one to adopt, whatever the peers carry.
        EXPECT_FALSE (f.stageToAdopt.has_value()) << c.what;
    }
}

// Stage 2 has two members and would be reported on its own, but stages 3 to 10 bring the number of
// other stages to nine, and past that limit the findings name none.
TEST (StageFindings, NineOtherStagesOverflowAndTheLeftOutAreNotWaitedFor)
{
    const auto s1 = stageOf (1);
    const auto own = hosted (1, 5000, s1);
    std::vector<SnapshotEntry> entries { entryOf (own), entryOf (hosted (2, 6000, stageOf (2))), entryOf (hosted (3, 6001, stageOf (2))) };
    for (int k = 3; k <= 10; ++k)
        entries.push_back (entryOf (hosted (k + 10, 7000 + k, stageOf (k))));
    EXPECT_FALSE (findingsFor (own, entries).otherStage.has_value());

    // An older record flagged 0x200 is nobody to wait for: the member creates the stage.
    auto foreign = hosted (2, 10);
    foreign.setFlags (foreign.flags() | 0x200);
    foreign.seal();
    const auto fresh = hosted (3, 5000);
    const auto f = findingsFor (fresh, { entryOf (foreign), entryOf (fresh) });
    ASSERT_TRUE (f.stageToAdopt.has_value());
    EXPECT_EQ (*f.stageToAdopt, stageOf (99));
}

TEST (StageFindings, RowsTakenOutOnceGiveTheFindingsOfTheRecords)
{
    // Random stages of two hosts, with shared uuids, equal start times, left-out and stale
    // records: the hub's rows must find exactly what the records find.
    std::mt19937 random (20240611);
    // The seed is fixed, so a failing round comes back with the same records on the next run.
    const auto pick = [&] (int n) { return static_cast<int> (random() % static_cast<unsigned> (n)); };
    for (int round = 0; round < 20; ++round)
    {
        std::vector<SnapshotEntry> entries;
        std::vector<FindingsRow> rows;
        const int count = 1 + pick (40);
        for (int i = 0; i < count; ++i)
        {
            const int stage = pick (12);
            // hosted() adds i to the start time, so equal ones do occur: i = 0 with pick 3 and i =
            // 1 with pick 2 both start at 1003. A stage pick below 3 leaves the record without a
            // stage.
            auto r = hosted (i, 1000 + static_cast<std::uint64_t> (pick (4)), stage < 3 ? Uuid {} : stageOf (stage), pick (5) == 0 ? 5151u : 4242u);
            // Drawing from count identities for count records makes duplicates likely, which
            // exercises the clone rule.
            r.setUuid (uuidOf (pick (count)));
            // Gives 0, 0x7fffffff or 0xfffffffe. The last is above the signed 32-bit range, so a
            // signed comparison of process ids in one of the two paths would show up as a
            // difference.
            r.setProcessId (static_cast<std::uint32_t> (pick (3)) * 0x7fffffffu);
            r.setGlobalsRevision (static_cast<std::uint32_t> (pick (10)));
            if (pick (6) == 0)
                r.setFlags (r.flags() | MemberRecord::Flag::foreign);
            r.seal();
            entries.push_back (entryOf (r, pick (8) == 0));
            rows.push_back (FindingsRow::of (r, entries.back().stale != 0));
        }
        for (const auto& own : entries)
        {
            const auto a = findingsFor (own.record, entries);
            const auto b = computeFindings (FindingsRow::of (own.record), rows.data(), count, [] { return stageOf (99); });
            EXPECT_EQ (a.membersSeen, b.membersSeen);
            EXPECT_EQ (a.cloneFound, b.cloneFound);
            EXPECT_EQ (a.cloneOf, b.cloneOf);
            EXPECT_EQ (a.stageToAdopt, b.stageToAdopt);
            EXPECT_EQ (a.peerRevision, b.peerRevision);
            EXPECT_EQ (a.otherStage, b.otherStage);
        }
    }
}

// The registry is bit 0 and the mapping bit 1 of busMask, so 3 means both saw the member, and
// origin 0 says the registry entry won. The member's own record has no host process id; the hub
// fills it in when it publishes.
TEST (PeerHub, AMemberOnBothBusesIsOneSnapshotEntry)
{
    TestSegmentName segment;
    PeerHub hub (testHub (segment.name));
    FakeMember m (1);
    hub.addMember (m);
    EXPECT_TRUE (hub.transport().ok);
    EXPECT_STREQ (hub.transport().name, "win-mapping");
    hub.tick();
    std::vector<SnapshotEntry> snapshot;
    hub.copySnapshot (snapshot);
    ASSERT_EQ (snapshot.size(), 1u);
    EXPECT_EQ (snapshot[0].origin, 0);
    EXPECT_EQ (snapshot[0].busMask, 3);
    EXPECT_EQ (snapshot[0].record.uuid(), m.record.uuid());
    EXPECT_EQ (snapshot[0].record.hostProcessId(), hub.host().processId);
    EXPECT_EQ (m.lastFindings().membersSeen, 1);
    EXPECT_EQ (hub.tickCount(), 1u);
    hub.removeMember (m);
}

// Without the mapping the registry alone carries both members, hence busMask 1. The findings still
// work: a started at 1001 and creates the stage, b started at 2002 and waits.
TEST (PeerHub, WithoutTheMappingOnlyTheRegistry)
{
    PeerHub hub (testHub (""));
    FakeMember a (1), b (2, 2000);
    hub.addMember (a);
    hub.addMember (b);
    EXPECT_FALSE (hub.transport().ok);
    EXPECT_STREQ (hub.transport().name, "none");
    hub.tick();
    std::vector<SnapshotEntry> snapshot;
    hub.copySnapshot (snapshot);
    ASSERT_EQ (snapshot.size(), 2u);
    for (const auto& e : snapshot)
    {
        EXPECT_EQ (e.origin, 0);
        EXPECT_EQ (e.busMask, 1);
    }
    EXPECT_EQ (a.lastFindings().membersSeen, 2);
    EXPECT_TRUE (a.lastFindings().stageToAdopt.has_value());
    EXPECT_FALSE (b.lastFindings().stageToAdopt.has_value());

    // A new identity starts a new tenancy: the old uuid disappears, the new one is reachable.
    const auto oldUuid = a.record.uuid();
    a.setUuid (uuidOf (50));
    hub.tick();
    hub.copySnapshot (snapshot);
    ASSERT_EQ (snapshot.size(), 2u);
    EXPECT_EQ (hub.send (oldUuid, Command::make (1, 0, 0.0f), 1), PostResult::notFound);
    EXPECT_EQ (hub.send (uuidOf (50), Command::make (1, 0, 0.0f), 1), PostResult::delivered);
    hub.removeMember (a);
    hub.removeMember (b);
}

// The generation is 0 with an empty snapshot until the first tick, then goes up by one with each
// tick. copySnapshot() returns the generation of what it copied, so a caller can tell whether its
// copy is still current.
TEST (PeerHub, EverySnapshotComesWithANewGeneration)
{
    PeerHub hub (testHub (""));
    FakeMember m (1);
    hub.addMember (m);
    std::vector<SnapshotEntry> snapshot;
    EXPECT_EQ (hub.snapshotGeneration(), 0u);
    EXPECT_EQ (hub.copySnapshot (snapshot), 0u);
    EXPECT_TRUE (snapshot.empty());

    hub.tick();
    EXPECT_EQ (hub.snapshotGeneration(), 1u);
    EXPECT_EQ (hub.copySnapshot (snapshot), 1u);
    ASSERT_EQ (snapshot.size(), 1u);
    EXPECT_EQ (snapshot[0].record.globalsRevision(), 0u);

    // A change reaches the next snapshot, and that snapshot has a generation of its own.
    {
        std::lock_guard<std::mutex> l (m.lock);
        m.record.setGlobalsRevision (5);
    }
    hub.tick();
    EXPECT_EQ (hub.snapshotGeneration(), 2u);
    EXPECT_EQ (hub.copySnapshot (snapshot), 2u);
    ASSERT_EQ (snapshot.size(), 1u);
    EXPECT_EQ (snapshot[0].record.globalsRevision(), 5u);
    hub.removeMember (m);
}

// Commands pass from send() into a mailbox, and tick() moves them into the inbox as far as
// inboxRoom() allows. With 126 waiting, two of the five sent move over, arguments 0 and 1; after
// the inbox is emptied the next tick brings 2, 3 and 4 in order.
TEST (PeerHub, DrainsOnlyWhatTheInboxHasRoomFor)
{
    PeerHub hub (testHub (""));
    FakeMember m (1);
    hub.addMember (m);
    for (int i = 0; i < 126; ++i)
        m.queueCommand (Command::make (1, -1, 0.0f));
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ (hub.send (m.record.uuid(), Command::make (1, i, 0.0f), 77), PostResult::delivered);
    hub.tick();
    EXPECT_EQ (m.inboxSize(), 128u);
    // Three stay in the mailbox: nothing reported delivered is lost.
    const auto first = m.takeInbox();
    EXPECT_EQ (first[126].argument(), 0);
    EXPECT_EQ (first[127].argument(), 1);
    // send() gets the member id from its last argument, and the process id is stamped on the way,
    // since Command::make() is given neither.
    EXPECT_EQ (first[127].senderMemberId(), 77u);
    EXPECT_EQ (first[127].senderProcessId(), sennwick::platform::currentProcessId());
    hub.tick();
    const auto rest = m.takeInbox();
    ASSERT_EQ (rest.size(), 3u);
    EXPECT_EQ (rest[0].argument(), 2);
    EXPECT_EQ (rest[2].argument(), 4);

    // A full inbox leaves the mailbox full, so senders are told and retry.
    for (int i = 0; i < 128; ++i)
        m.queueCommand (Command::make (1, -1, 0.0f));
    // 32 commands fill the mailbox. The tick finds no room in the inbox and moves none, so the
    // next send() is refused rather than overwriting a command that was already reported
    // delivered.
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (hub.send (m.record.uuid(), Command::make (1, i, 0.0f), 77), PostResult::delivered);
    hub.tick();
    EXPECT_EQ (hub.send (m.record.uuid(), Command::make (1, 99, 0.0f), 77), PostResult::mailboxFull);
    hub.removeMember (m);
}

TEST (PeerHub, ALostMappingSlotIsClaimedAgainAtTheNextPublish)
{
    TestSegmentName segment;
    PeerHub hub (testHub (segment.name));
    FakeMember m (1);
    hub.addMember (m);
    hub.tick();
    // Another process (or an eviction) took the slot: free it under the hub.
    auto* view = hub.mappingBus().view();
    ASSERT_NE (view, nullptr);
    int freed = 0;
    for (int i = 0; i < 256; ++i)
    {
        auto state = layout::sharedWord (view + layout::kHeaderSize + std::size_t (i) * layout::kSlotSize, layout::kSlotState);
        const auto w = state.load();
        if (layout::stateOf (w) == 2)
        {
            // Frees the slot but keeps its generation, as if its holder had gone. One member is
            // listed, so exactly one occupied slot must be found.
            state.store (layout::stateWord (layout::SlotState::free, 0, layout::generationOf (w)));
            ++freed;
        }
    }
    ASSERT_EQ (freed, 1);
    hub.tick(); // publish fails, the slot is claimed anew
    hub.tick();
    std::vector<SnapshotEntry> snapshot;
    hub.copySnapshot (snapshot);
    ASSERT_EQ (snapshot.size(), 1u);
    EXPECT_EQ (snapshot[0].busMask, 3);
    hub.removeMember (m);
}

TEST (PeerHub, AMemberWithoutARegistrySlotKeepsItsMappingMailbox)
{
    // One member more than the registry holds: it lives in the (larger) mapping alone.
    TestSegmentName segment;
    auto options = testHub (segment.name);
    options.segmentOptions.slotCount = 300;
    PeerHub hub (options);
    // The members are held by pointer because the hub keeps using the object it was given: growing
    // the vector must not move them, and a class with a mutex could not be moved anyway.
    std::vector<std::unique_ptr<FakeMember>> members;
    for (int i = 0; i <= 256; ++i)
    {
        members.push_back (std::make_unique<FakeMember> (i));
        hub.addMember (*members.back());
    }
    auto& last = *members.back();
    hub.tick();
    EXPECT_EQ (hub.send (last.record.uuid(), Command::make (1, 7, 0.0f), 1), PostResult::delivered);
    // The command sits in the mapping mailbox when this tick starts. Claiming that slot afresh
    // along with the registry one would wipe it, so the test expects it in the inbox and no
    // dropped commands.
    hub.tick(); // retries the registry claim, and must not reset the mapping slot meanwhile
    const auto inbox = last.takeInbox();
    ASSERT_EQ (inbox.size(), 1u);
    EXPECT_EQ (inbox[0].argument(), 7);
    EXPECT_EQ (hub.mappingBus().counters().droppedCommands.load(), 0u);
    for (auto& m : members)
        hub.removeMember (*m);
}

// Each thread has four members of its own, 0 to 3 here and 4 to 7 in the other, so no member is
// added twice at once, while the member count keeps touching zero and the worker has to start and
// stop.
TEST (PeerHub, TheWorkerRunsWhileAnyMemberIsListed)
{
    HubOptions o = testHub ("");
    o.runWorker = true;
    PeerHub hub (o);
    FakeMember keeper (1);
    std::vector<std::unique_ptr<FakeMember>> churn;
    for (int i = 0; i < 8; ++i)
        churn.push_back (std::make_unique<FakeMember> (10 + i));

    // Members come and go from two threads while the worker starts and stops under them.
    std::thread other ([&] {
        for (int round = 0; round < 30; ++round)
            for (int i = 4; i < 8; ++i)
            {
                hub.addMember (*churn[std::size_t (i)]);
                hub.removeMember (*churn[std::size_t (i)]);
            }
    });
    for (int round = 0; round < 30; ++round)
        for (int i = 0; i < 4; ++i)
        {
            hub.addMember (*churn[std::size_t (i)]);
            hub.removeMember (*churn[std::size_t (i)]);
        }
    // The keeper joins while the other thread may still be removing members, so a removal that
    // takes itself for the last one must not stop the worker.
    hub.addMember (keeper);
    sennwick::test::joinWithin (other, "the thread adding and removing the other members");
    EXPECT_TRUE (hub.workerRunning());
    const auto ticks = hub.tickCount();
    // Waits at most 400 times 5 ms, about two seconds, for two more ticks. Fixed sleeping would be
    // slower on a quick machine and could fail on a loaded one.
    for (int i = 0; i < 400 && hub.tickCount() < ticks + 2; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_GE (hub.tickCount(), ticks + 2);
    EXPECT_GE (keeper.noted, 1);
    hub.removeMember (keeper);
    EXPECT_FALSE (hub.workerRunning());
}
