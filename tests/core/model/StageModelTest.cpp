/*
 * Checks the stage model's listing, posting, retry and monitor rules against a snapshot filled by
 * hand, mostly with scripted post results in place of a live hub. Records go through a refresh
 * into the source list, where host, stage and staleness filter them and bad numbers are replaced.
 * Commands go the other way: those for the own uuid change the processor directly, while the rest
 * are logged with their targets and queued for a later animate when the result allows a retry.
 * Reading the log through takePosted empties it, so a second read sees only what was sent in
 * between. Parameter, command and label helpers are tested without a model.
 */
#include "core/support/StageModelFixture.h"

#include <cmath>
#include <limits>

using namespace sennwick;
using namespace sennwick::stage;
using namespace sennwick::stage::testing;
using peers::PostResult;

namespace
{
using StageModelRefresh = StageModelFixture;
using StageModelPost = StageModelFixture;
using StageModelMonitor = StageModelFixture;

// Keeps the list order, so comparing the result checks sorting and membership together.
std::vector<Uuid> uuidsOf (const StageModel& m)
{
    std::vector<Uuid> list;
    for (const auto& s : m.getSources())
        list.push_back (s.uuid);
    return list;
}
} // namespace

//==============================================================================
TEST_F (StageModelRefresh, EmptySnapshotGivesOnlyTheOwnSource)
{
    auto& m = model();
    // No refresh call comes first: a newly built model must already list its own source.
    ASSERT_EQ (m.getSources().size(), 1u);
    EXPECT_TRUE (m.getSources()[0].isOwn);
    EXPECT_EQ (m.getSources()[0].uuid, own);
}

TEST_F (StageModelRefresh, FilterTable)
{
    const auto stage = uuidNumber (200);
    const auto otherStage = uuidNumber (201);

    // One filter case: change edits a peer that would otherwise be accepted, and kept says whether
    // it must still be listed afterwards.
    struct Row
    {
        const char* what;
        bool ownOnStage;
        std::function<void (MemberRecord&)> change;
        bool kept;
    };
    // Host process id and start time must both match. Stages separate two members only when both
    // are set and differ, so a nil stage on either side keeps the peer.
    const std::vector<Row> rows {
        { "same host, no stage", false, [] (MemberRecord&) {}, true },
        { "other host process", false, [] (MemberRecord& r) { r.setHostProcessId (r.hostProcessId() + 1); }, false },
        { "other host start time", false, [] (MemberRecord& r) { r.setHostProcessStartTime (r.hostProcessStartTime() + 1); }, false },
        { "other stage", true, [&] (MemberRecord& r) { r.setStageId (otherStage); }, false },
        { "same stage", true, [&] (MemberRecord& r) { r.setStageId (stage); }, true },
        { "nil stage while we are on one", true, [] (MemberRecord&) {}, true },
        { "any stage while we are on none", false, [&] (MemberRecord& r) { r.setStageId (otherStage); }, true },
        { "standalone and left-out flags are not tested", false,
          [] (MemberRecord& r) { r.setFlags (r.flags() | MemberRecord::Flag::standalone | MemberRecord::Flag::foreign); }, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        processor.withDocument ([&] (StageDocument& d) { d.stageId = row.ownOnStage ? stage : Uuid::nil(); });
        // Publishing after the document edit brings the own record up to date before refresh
        // compares stages.
        member().publish();

        // The rows share one model and one snapshot, so peers from the previous row have to go
        // first.
        snapshot.clear();
        auto r = peerRecord (1);
        row.change (r);
        addPeer (r);
        auto stale = peerRecord (2);
        addPeer (stale);
        // The stale mark sits on the snapshot entry, not in the record. Peer 2 is otherwise
        // unmodified and would be listed in every row, so its absence below comes from this mark
        // alone.
        snapshot.back().stale = 1;

        auto& m = model();
        m.refresh();
        EXPECT_EQ (m.findSource (uuidNumber (1)) != nullptr, row.kept);
        EXPECT_EQ (m.findSource (uuidNumber (2)), nullptr);
        EXPECT_NE (m.findSource (own), nullptr);
    }
}

TEST_F (StageModelRefresh, OwnEntryIsBuiltFromTheOwnRecordAndListedOnce)
{
    processor.setPlain ("x", 0.25f);
    member().publish();
    auto hubCopy = member().copyRecord();
    hubCopy.setX (-0.75f); // an older copy of the own record in the snapshot
    addPeer (hubCopy);
    addPeer (peerRecord (1));

    auto& m = model();
    // The snapshot holds two entries, one of them the own uuid. A count of 3 would mean the hub's
    // copy was added beside the own record.
    ASSERT_EQ (m.getSources().size(), 2u);
    const auto* self = m.findSource (own);
    ASSERT_NE (self, nullptr);
    EXPECT_TRUE (self->isOwn);
    EXPECT_FLOAT_EQ (self->x, 0.25f);
    EXPECT_FALSE (m.findSource (uuidNumber (1))->isOwn);
}

// With own start time t, peer 2 starts at t - 10 and leads. Peers 3 and 1 share t + 10 and are
// split by member ids 5 and 900. Read as signed, peer 4's start time would be -1 and would wrongly
// sort first.
TEST_F (StageModelRefresh, OrderedByStartTimeThenMemberId)
{
    const auto t = member().startTime();
    auto a = peerRecord (1, t + 10);
    auto b = peerRecord (2, t - 10);
    auto c = peerRecord (3, t + 10);
    a.setMemberId (900); // equal start times: the smaller member id first
    c.setMemberId (5);
    auto d = peerRecord (4, ~0ull); // compared as unsigned
    for (const auto& r : { a, b, c, d })
        addPeer (r);

    EXPECT_EQ (uuidsOf (model()), (std::vector<Uuid> { uuidNumber (2), own, uuidNumber (3), uuidNumber (1), uuidNumber (4) }));
}

// Each field gets a value of its own, so a swapped or skipped copy shows up. Member id 101 and
// process id 9001 are not set here; they come from peerRecord (1).
TEST_F (StageModelRefresh, FieldsFromTheRecord)
{
    auto r = peerRecord (1);
    r.setTrackName ("Lead Vox");
    r.setGroupName ("Vocals");
    r.setRoleIndex (11);
    r.setColour (0xff112233u);
    r.setGroup (77);
    r.setX (-0.5f);
    r.setZ (0.6f);
    r.setWidth (40.0f);
    r.setAim (10.0f);
    r.setErTrim (-3.0f);
    r.setTailTrim (2.0f);
    r.setAir (150.0f);
    r.setLevel (-12.0f);
    r.setBandLevel (7, -30.0f);
    // Written by index 0 and read back as Global::room, which ties the two numberings together.
    r.setGlobal (0, 3.0f);
    r.setGlobalsStamp (0x1234);
    r.setGlobalsRevision (9);
    // Replaces the whole flag set. Stereo input is left out, so the final check proves that one
    // flag does not leak into another.
    r.setFlags (MemberRecord::Flag::roleConfirmed | MemberRecord::Flag::bypassed | MemberRecord::Flag::monitoring
                | MemberRecord::Flag::reidentified | MemberRecord::Flag::standalone);
    addPeer (r);

    const auto* s = model().findSource (uuidNumber (1));
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->name, "Lead Vox");
    EXPECT_EQ (s->groupName, "Vocals");
    EXPECT_EQ (s->role, "lead");
    EXPECT_EQ (s->colour, 0xff112233u);
    EXPECT_EQ (s->group, 77u);
    EXPECT_EQ (s->memberId, 101u);
    EXPECT_EQ (s->processId, 9001u);
    EXPECT_FLOAT_EQ (s->x, -0.5f);
    EXPECT_FLOAT_EQ (s->z, 0.6f);
    EXPECT_FLOAT_EQ (s->width, 40.0f);
    EXPECT_FLOAT_EQ (s->aim, 10.0f);
    EXPECT_FLOAT_EQ (s->erTrim, -3.0f);
    EXPECT_FLOAT_EQ (s->tailTrim, 2.0f);
    EXPECT_FLOAT_EQ (s->air, 150.0f);
    EXPECT_FLOAT_EQ (s->level, -12.0f);
    EXPECT_FLOAT_EQ (s->bands[7], -30.0f);
    EXPECT_FLOAT_EQ (s->globals[MemberRecord::Global::room], 3.0f);
    EXPECT_EQ (s->globalsStamp, 0x1234u);
    EXPECT_EQ (s->globalsRevision, 9u);
    EXPECT_TRUE (s->roleConfirmed && s->bypassed && s->monitorActive && s->reidentified && s->standalone);
    EXPECT_FALSE (s->stereoInput);
}

// Indices 18 and 200 have no role of their own and must fall back to "other" rather than read past
// the table.
TEST_F (StageModelRefresh, RoleIndexBeyondTheTableAndVersionOneAir)
{
    auto a = peerRecord (1);
    a.setRoleIndex (18);
    auto b = peerRecord (2);
    b.setRoleIndex (200);
    auto c = peerRecord (3);
    // The stored 20 must not reach the source: for a version-1 record the model reports 100
    // whatever these bytes hold.
    c.setAir (20.0f);
    c.seal();
    // A version-1 record: the air field did not exist yet.
    c.data()[MemberRecord::Offset::version] = 1;
    for (const auto& r : { a, b, c })
        addPeer (r);

    auto& m = model();
    EXPECT_EQ (m.findSource (uuidNumber (1))->role, "other");
    EXPECT_EQ (m.findSource (uuidNumber (2))->role, "other");
    EXPECT_FLOAT_EQ (m.findSource (uuidNumber (3))->air, 100.0f);
}

TEST_F (StageModelRefresh, NumbersThatAreNotFiniteTakeDefaults)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    auto r = peerRecord (1);
    // Written raw, past the record's own clamps, as a damaged table could hold them.
    auto put = [&r] (std::size_t offset, float v) { std::memcpy (r.data() + offset, &v, 4); };
    using O = MemberRecord::Offset;
    put (O::x, nan);
    put (O::z, inf);
    put (O::width, -inf);
    put (O::aim, nan);
    put (O::erTrim, nan);
    put (O::tailTrim, inf);
    put (O::air, nan);
    put (O::level, inf);
    // Even bands get NaN and odd bands minus infinity. Both must come out as -120, so a check for
    // NaN alone would not be enough.
    for (int b = 0; b < MemberRecord::kNumBands; ++b)
        put (O::bandLevels + 4 * (std::size_t) b, b % 2 == 0 ? nan : -inf);
    for (int g = 0; g < MemberRecord::kNumGlobals; ++g)
        put (O::globals + 4 * (std::size_t) g, nan);
    addPeer (r);
    addPeer (peerRecord (2));

    auto& m = model();
    const auto* s = m.findSource (uuidNumber (1));
    ASSERT_NE (s, nullptr);
    // A default-built Source supplies the expected position, width and aim, so the test follows if
    // those defaults change. Exact equality also fails on a surviving NaN, which equals nothing.
    const Source defaults;
    EXPECT_EQ (s->x, defaults.x);
    EXPECT_EQ (s->z, defaults.z);
    EXPECT_EQ (s->width, defaults.width);
    EXPECT_EQ (s->aim, defaults.aim);
    EXPECT_EQ (s->erTrim, 0.0f);
    EXPECT_EQ (s->tailTrim, 0.0f);
    EXPECT_EQ (s->air, 100.0f);
    EXPECT_EQ (s->level, -120.0f);
    for (auto b : s->bands)
        EXPECT_EQ (b, -120.0f);
    for (auto g : s->globals)
        EXPECT_EQ (g, 0.0f);

    // An audible source with damaged numbers: nothing downstream meets a NaN, so the pairs,
    // their order, the search and its wording in the source's room stay defined.
    auto damaged = peerRecord (3);
    auto putIn = [&damaged] (std::size_t offset, float v) { std::memcpy (damaged.data() + offset, &v, 4); };
    putIn (O::x, nan);
    putIn (O::globals, nan); // room
    putIn (O::globals + 4, inf); // size
    // Bands 0, 3, 6 and so on are NaN and count as silent, while the others stay at -20. That
    // leaves enough shared energy with peer 2 for a collision to be found.
    for (int b = 0; b < MemberRecord::kNumBands; ++b)
        putIn (O::bandLevels + 4 * (std::size_t) b, b % 3 == 0 ? nan : -20.0f);
    addPeer (damaged);
    auto quiet = peerRecord (2);
    for (int b = 0; b < MemberRecord::kNumBands; ++b)
        quiet.setBandLevel (b, -20.0f);
    // Entry 1 is peer 2, added second above. Overwriting its record in place gives it audible
    // bands without listing the same uuid twice.
    snapshot[1].record = quiet;
    m.refresh();

    const auto pairs = m.collisions (0.0f);
    ASSERT_FALSE (pairs.empty());
    for (const auto& p : pairs)
    {
        // A NaN score would compare false with everything, which breaks the ordering a sort
        // depends on.
        EXPECT_TRUE (std::isfinite (p.score));
        EXPECT_GE (p.worstBand, 0);
        EXPECT_LT (p.worstBand, 40);
    }
    const auto suggestion = m.suggestMove (uuidNumber (3), uuidNumber (2));
    ASSERT_TRUE (suggestion.present);
    EXPECT_TRUE (std::isfinite (suggestion.x) && std::isfinite (suggestion.z));
    EXPECT_TRUE (suggestion.text.endsWith (" % less masking.")) << suggestion.text;
}

//==============================================================================
TEST_F (StageModelPost, OwnUuidIsAppliedAtOnceWithoutTheHub)
{
    auto& m = model();
    m.post (own, makeSetCommand ("x", 0.5f));
    // Checked straight after post with no animate or message loop in between, so the change must
    // happen inside the call.
    EXPECT_FLOAT_EQ (processor.plain ("x"), 0.5f);
    EXPECT_TRUE (takePosted().empty());
    EXPECT_TRUE (m.getRetryList().empty());
}

TEST_F (StageModelPost, ResultTable)
{
    struct Row
    {
        PostResult result;
        bool queued;
    };
    // Only mailboxFull and busy are worth another try. The other failures drop the command, just
    // as delivered leaves nothing to queue.
    for (const auto row : { Row { PostResult::delivered, false }, Row { PostResult::notFound, false },
                            Row { PostResult::mailboxFull, true }, Row { PostResult::gone, false },
                            Row { PostResult::lostRace, false }, Row { PostResult::busy, true } })
    {
        SCOPED_TRACE ((int) row.result);
        // A fresh model starts with an empty retry list. Without this, the command queued by the
        // mailboxFull row would hold back the next row's post to the same target, and nothing
        // would be sent.
        stageModel.reset();
        auto& m = model();
        results[uuidNumber (1)] = { row.result };
        m.post (uuidNumber (1), makeSetCommand ("x", 0.5f));
        ASSERT_EQ (takePosted().size(), 1u);
        EXPECT_EQ (m.getRetryList().size(), row.queued ? 1u : 0u);
    }
}

// The empty second argument leaves the model on its built-in post function instead of the
// fixture's scripted one.
TEST_F (StageModelPost, DefaultPostWithNoPeerDropsTheCommand)
{
    // The process's hub: nobody else is listed, so the target is not found.
    StageModel m (member(), {}, [] (std::vector<peers::SnapshotEntry>& e) { e.clear(); });
    m.post (uuidNumber (1), makeSetCommand ("x", 0.5f));
    EXPECT_TRUE (m.getRetryList().empty());
    m.post (own, makeSetCommand ("x", -0.5f));
    EXPECT_FLOAT_EQ (processor.plain ("x"), -0.5f);
}

TEST_F (StageModelPost, RetryListHoldsAtMost1024)
{
    auto& m = model();
    // Each to its own target, so the per-target order does not come into it.
    for (int i = 0; i < 1025; ++i)
    {
        Uuid target = uuidNumber (1);
        // Spreads i over two bytes to make 1025 distinct targets: 255 gives 255 and 0, 256 gives 0
        // and 1, 1024 gives 0 and 4.
        target.bytes[1] = (std::uint8_t) (i & 0xff);
        target.bytes[2] = (std::uint8_t) (i >> 8);
        results[target] = { PostResult::mailboxFull };
        m.post (target, makeSetCommand ("x", 0.5f));
    }
    // All 1025 commands were attempted and refused, but one found the list full and was not kept.
    EXPECT_EQ (m.getRetryList().size(), 1024u);
    EXPECT_EQ (takePosted().size(), 1025u);
}

TEST_F (StageModelPost, RetriesAreRepostedByAnimateAndQueueAgainWhenStillFull)
{
    auto& m = model();
    const auto peer = uuidNumber (1);
    // Results are used up one per attempt: the post meets busy, the first animate meets
    // mailboxFull, the second is delivered. That makes three attempts, and the last animate has
    // nothing left to send.
    results[peer] = { PostResult::busy, PostResult::mailboxFull, PostResult::delivered };
    m.post (peer, makeSetCommand ("x", 0.5f));
    m.animate (1.0f / 60.0f);
    EXPECT_EQ (m.getRetryList().size(), 1u);
    m.animate (1.0f / 60.0f);
    EXPECT_TRUE (m.getRetryList().empty());
    EXPECT_EQ (takePosted().size(), 3u);
    m.animate (1.0f / 60.0f);
    EXPECT_TRUE (takePosted().empty());
}

// A retried command must not land after the commands made after it: a stale "set x" after a
// drag's final set and end-touch would leave the track in the wrong place.
TEST_F (StageModelPost, RetriesKeepTheOrderPerTarget)
{
    auto& m = model();
    const auto peer = uuidNumber (1), other = uuidNumber (2);
    // Holds for one attempt only. Once the scripted results run out, a post counts as delivered.
    results[peer] = { PostResult::mailboxFull };

    m.post (peer, makeSetCommand ("x", 0.1f));  // full: waits
    m.post (peer, makeSetCommand ("x", 0.9f));  // newer: queues behind it, not sent
    m.post (peer, makeEndTouch ("x"));
    m.post (other, makeSetCommand ("x", 0.3f)); // another target is not held up
    auto sent = takePosted();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].target, peer);
    EXPECT_EQ (sent[1].target, other);
    EXPECT_EQ (m.getRetryList().size(), 3u);

    // Still full for the first re-post: the rest stay behind it without being sent.
    results[peer] = { PostResult::mailboxFull };
    // The single refusal goes to the 0.1 command at the head. The two behind it must not be tried
    // in this pass, or they would overtake it.
    m.animate (0.0f);
    sent = takePosted();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_NEAR (sent[0].value, 0.1f, 1e-6f);
    ASSERT_EQ (m.getRetryList().size(), 3u);

    // Nothing is scripted any more, so one pass empties the whole queue for this target in the
    // order it was made.
    m.animate (0.0f);
    sent = takePosted();
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_NEAR (sent[0].value, 0.1f, 1e-6f);
    EXPECT_NEAR (sent[1].value, 0.9f, 1e-6f);
    // Type 3 is the end-touch command, which has to arrive after both sets.
    EXPECT_EQ (sent[2].type, 3);
    EXPECT_TRUE (m.getRetryList().empty());
}

//==============================================================================
TEST (StageCommands, Makers)
{
    struct Row
    {
        const char* id;
        float plain;
        float normalised;
    };
    // Plain values are scaled to 0..1 and clamped, so x at 3 becomes 1. Output 0 lies two thirds
    // of the way up its range, and room 3 gives 3/15. An unknown id yields 0 rather than an error.
    for (const auto& row : { Row { "width", 50.0f, 0.5f }, Row { "x", -1.0f, 0.0f }, Row { "x", 3.0f, 1.0f },
                             Row { "output", 0.0f, 24.0f / 36.0f }, Row { "room", 3.0f, 0.2f },
                             Row { "noSuchParameter", 7.0f, 0.0f } })
    {
        SCOPED_TRACE (row.id);
        const auto c = makeSetCommand (row.id, row.plain);
        EXPECT_EQ (c.type(), 1);
        // The key travels in a signed field. Casting back to unsigned restores keys with the top
        // bit set.
        EXPECT_EQ ((std::uint32_t) c.argument(), params::parameterKey (row.id));
        EXPECT_FLOAT_EQ (c.value(), row.normalised);
        EXPECT_FLOAT_EQ (normaliseParameter (row.id, row.plain), row.normalised);
    }

    const auto c = makeCommand (8, -5, 1.5f);
    for (std::size_t i = 0; i < peers::Command::kSize; ++i)
    {
        // Type, argument and value occupy bytes 0, 1 and 44 to 51. Everything else must be zero,
        // since commands built separately are compared as a whole below.
        if (i != 0 && i != 1 && (i < 44 || i >= 52))
        {
            EXPECT_EQ (c.data()[i], 0) << i;
        }
    }
    EXPECT_EQ (c.type(), 8);
    EXPECT_EQ (c.argument(), -5);
    EXPECT_FLOAT_EQ (c.value(), 1.5f);

    const auto begin = makeBeginTouch ("seat"), end = makeEndTouch ("seat");
    // Touch commands are types 2 and 3 with the parameter key as argument and a value of 0.
    EXPECT_EQ (begin, makeCommand (2, (std::int32_t) params::parameterKey ("seat"), 0.0f));
    EXPECT_EQ (end, makeCommand (3, (std::int32_t) params::parameterKey ("seat"), 0.0f));
}

TEST (SourceHelpers, ParametersLabelsPrioritiesAndDistances)
{
    Source s;
    // The order matters to the checks below: values count up from 1, so room, eighth in the list,
    // holds 8 and output, the fifteenth, holds 15.
    const char* fields[] { "x", "z", "width", "aim", "erTrim", "tailTrim", "air",
                           "room", "size", "bright", "amount", "seat", "array", "levelLock", "output" };
    float v = 1.0f;
    for (const auto* id : fields)
    {
        setSourceParameter (s, id, v);
        EXPECT_EQ (sourceParameter (s, id), v) << id;
        v += 1.0f;
    }
    EXPECT_EQ (s.globals[MemberRecord::Global::output], 15.0f);
    // Reading an id that a Source does not hold gives 0.
    EXPECT_EQ (sourceParameter (s, "monitor"), 0.0f);
    const auto before = s.x;
    setSourceParameter (s, "Room", 99.0f); // ids compare exactly
    EXPECT_EQ (s.globals[MemberRecord::Global::room], 8.0f);
    EXPECT_EQ (s.x, before);

    // Indices follow the order of the globals from room at 0. Parameters that belong to a single
    // source, such as x, give -1.
    EXPECT_EQ (globalParameterIndex ("array"), 5);
    EXPECT_EQ (globalParameterIndex ("output"), 7);
    EXPECT_EQ (globalParameterIndex ("x"), -1);

    // With no track name set, the label falls back to the role; a name takes over as soon as there
    // is one.
    s.role = "kick";
    EXPECT_EQ (sourceLabel (s), "kick");
    s.name = "BD In";
    EXPECT_EQ (sourceLabel (s), "BD In");

    EXPECT_EQ (rolePriority ("vocal"), 0);
    EXPECT_EQ (rolePriority ("kick"), 4);
    EXPECT_EQ (rolePriority ("other"), 17);
    // A role missing from the table ranks one place after "other", so it sorts last.
    EXPECT_EQ (rolePriority ("banjo"), 18);

    // Short distances get two decimals and longer ones get one. These cases place the switch above
    // 0.5 and no higher than 2.0.
    EXPECT_EQ (formatDistance (0.45), "0.45 m");
    EXPECT_EQ (formatDistance (0.5), "0.50 m");
    EXPECT_EQ (formatDistance (3.0), "3.0 m");
    EXPECT_EQ (formatDistance (2.0), "2.0 m");
    EXPECT_EQ (formatDistance (12.34), "12.3 m");
}

//==============================================================================
TEST_F (StageModelMonitor, RoomOnlyAndSolo)
{
    addPeer (peerRecord (1));
    addPeer (peerRecord (2));
    auto& m = model();

    m.setRoomOnly (uuidNumber (1), true);
    m.setRoomOnly (uuidNumber (2), false);
    auto sent = takePosted();
    ASSERT_EQ (sent.size(), 2u);
    // Type 13 sets a track's monitor mode: 2 is room only, 4 is mute and 0 is normal.
    EXPECT_EQ (sent[0].type, 13);
    EXPECT_EQ (sent[0].argument, 2);
    EXPECT_EQ (sent[1].argument, 0);

    auto arguments = [] (const std::vector<Posted>& list)
    {
        std::vector<std::pair<Uuid, std::int32_t>> out;
        for (const auto& p : list)
            out.push_back ({ p.target, p.argument });
        return out;
    };
    using List = std::vector<std::pair<Uuid, std::int32_t>>;

    // Each peer is sent its mode, including an explicit 0 for the soloed one, which clears a mute
    // left by an earlier solo. The own track is set directly, so it does not appear in the log.
    m.solo (uuidNumber (2));
    EXPECT_EQ (arguments (takePosted()), (List { { uuidNumber (1), 4 }, { uuidNumber (2), 0 } }));
    EXPECT_FLOAT_EQ (processor.plain ("monitor"), 4.0f); // the own source is muted at once

    // A nil uuid ends the solo by sending every peer back to 0.
    m.solo (Uuid::nil());
    EXPECT_EQ (arguments (takePosted()), (List { { uuidNumber (1), 0 }, { uuidNumber (2), 0 } }));
    EXPECT_FLOAT_EQ (processor.plain ("monitor"), 0.0f);

    m.solo (own);
    EXPECT_EQ (arguments (takePosted()), (List { { uuidNumber (1), 4 }, { uuidNumber (2), 4 } }));
    EXPECT_FLOAT_EQ (processor.plain ("monitor"), 0.0f);
}

// Soloing a source that is not on the stage would mute every track: it does nothing.
TEST_F (StageModelMonitor, SoloOfAnUnknownUuidDoesNothing)
{
    addPeer (peerRecord (1));
    auto& m = model();
    // Unlike nil, an unlisted uuid must not even send the zeros that clear a solo.
    m.solo (uuidNumber (99));
    EXPECT_TRUE (takePosted().empty());
    EXPECT_FLOAT_EQ (processor.plain ("monitor"), 0.0f);
}
