/*
 * Checks how strongly sources on the stage mask each other, and the moves suggested against it.
 * The first tests call the free functions on hand-built sources and compare them with worked
 * values. The fixture tests instead put peer records into the snapshot and then ask the model made
 * from it, so peers have to be added before model() is called. The model's search is held to a
 * plain scan of the whole grid, written here from the public measures and compared without
 * tolerance. The last test pins the wording of a suggestion in metres and percent.
 */
#include "core/support/StageModelFixture.h"

#include "engine/RoomModel.h"

#include <cmath>
#include <random>

using namespace sennwick;
using namespace sennwick::stage;
using namespace sennwick::stage::testing;

namespace
{
// A source with the same level in every band, mono and centred unless told otherwise. The overall
// level is fixed at -20 and does not follow dB, so quiet bands do not lower the figure that
// isAudible is tested on. No uuid is set, so these sources suit only the free functions and not
// lookups in a model.
Source flat (float dB, float x = 0.0f, float z = 0.5f, bool stereo = false, float width = 100.0f)
{
    Source s;
    s.bands.fill (dB);
    s.x = x;
    s.z = z;
    s.stereoInput = stereo;
    s.width = width;
    s.level = -20.0f;
    return s;
}

// Builds peers as member records rather than as Source objects, so that the tests also cover the
// way from a record to the model's own sources. The overall level and the band levels are separate
// arguments: a peer can be audible and still have no spectrum to mask with.
class StageMasking : public StageModelFixture
{
protected:
    /** A mono peer with every band at dB. */
    MemberRecord maskingPeer (std::uint8_t n, const char* role, float x, float z, float level = -20.0f, float bandDb = -20.0f)
    {
        auto r = peerRecord (n);
        r.setRoleIndex ((std::uint8_t) roleIndex (role));
        r.setFlags (MemberRecord::Flag::always);
        r.setX (x);
        r.setZ (z);
        r.setLevel (level);
        for (int b = 0; b < MemberRecord::kNumBands; ++b)
            r.setBandLevel (b, bandDb);
        return r;
    }
};

/** The search as its rule reads, from the public measures, to hold the model's faster one to. */
MoveSuggestion referenceSearch (const StageModel& m, const Source& mover, const Source& other)
{
    // The same context serves for the base value and for each candidate, so the two figures differ
    // only by the mover's position.
    const MaskingContext context { m.getSources(), mover.uuid, other.uuid };
    const float J = maskingScore (mover, other);
    const float base = maskingAgainstOthers (context, mover);
    MoveSuggestion best;
    float bestC = 1e9f;
    // The step is added up in float, and the results are later compared with EXPECT_EQ. Working
    // the grid out in another way, such as index times 0.05, can change the last bits and break
    // that equality. The bound of 1.0001 lets the last step in when the sum has drifted slightly
    // past 1.
    for (float x = -1.0f; x <= 1.0001f; x += 0.05f)
    {
        for (float z = 0.0f; z <= 1.0001f; z += 0.05f)
        {
            // Length of the move, with depth counted 1.5 times as much as width: 0.1 in z costs
            // 0.15, as much as 0.15 in x. The lower limit sits just under one grid step of 0.05,
            // so that a single step in x still counts despite rounding, while staying in place
            // does not.
            const float c = std::sqrt ((x - mover.x) * (x - mover.x) + (1.5f * (z - mover.z)) * (1.5f * (z - mover.z)));
            if (c < 0.0495f || c > 0.45f)
                continue;
            Source candidate = mover;
            // The drifted last step is brought back onto the stage before it is scored or
            // returned. The cost above still uses the unclamped value.
            candidate.x = std::clamp (x, -1.0f, 1.0f);
            candidate.z = std::clamp (z, 0.0f, 1.0f);
            const float G = maskingScore (candidate, other);
            // Two conditions must hold: the pair keeps at most 60 % of its masking, and the
            // mover's masking against the others grows by no more than 0.05. With J = 0 the first
            // one leaves only targets where G is 0 as well.
            if (G > 0.6f * J || maskingAgainstOthers (context, candidate) > base + 0.05f)
                continue;
            // The shortest move wins. Costs within 0.000001 of each other count as equal, and then
            // the lower remaining masking decides. If that is equal too, the earlier candidate
            // stays, so the scan order, x outside and z inside, is part of the result.
            if (c < bestC - 0.000001f || (std::abs (c - bestC) < 0.000001f && best.present && G < best.maskingAfter))
            {
                bestC = c;
                // The text is left empty, since this search stands for the choice of target and
                // not for its wording.
                best = { mover.uuid, candidate.x, candidate.z, J, G, {}, true };
            }
        }
    }
    return best;
}
} // namespace

//==============================================================================
TEST (MaskingScore, Table)
{
    struct Row
    {
        const char* what;
        Source a, b;
        float spectral, proximity;
    };
    Source halfQuiet = flat (-20.0f);
    // Twenty bands at -70 lie under the floor that the table implies: a level of -50 is called 15
    // dB above it, which puts it at -65.
    for (int i = 0; i < 20; ++i)
        halfQuiet.bands[(std::size_t) i] = -70.0f;
    Source bothQuiet = halfQuiet;
    Source nineDbDown = flat (-29.0f);

    // Proximity is exp (-d * d / 0.09), with z differences taken 1.5 times: 0.3 in z becomes 0.45,
    // and 0.2025 / 0.09 = 2.25. Stereo sources reach out sideways by up to 0.5 at full width, and
    // only the gap between them counts. Two of them 1.0 apart touch and give 1; at half width each
    // reaches 0.25, which leaves a gap of 0.5 and so 0.25 / 0.09.
    const std::vector<Row> rows {
        { "identical, mono, same place", flat (-20.0f), flat (-20.0f), 1.0f, 1.0f },
        { "0.3 apart in x", flat (-20.0f, 0.0f), flat (-20.0f, 0.3f), 1.0f, std::exp (-1.0f) },
        { "0.3 apart in z", flat (-20.0f, 0.0f, 0.2f), flat (-20.0f, 0.0f, 0.5f), 1.0f, std::exp (-2.25f) },
        { "stereo at full width 1.0 apart", flat (-20.0f, -0.5f, 0.5f, true), flat (-20.0f, 0.5f, 0.5f, true), 1.0f, 1.0f },
        { "stereo at half width 1.0 apart", flat (-20.0f, -0.5f, 0.5f, true, 50.0f), flat (-20.0f, 0.5f, 0.5f, true, 50.0f),
          1.0f, std::exp (-0.25f / 0.09f) },
        { "one side quiet in half the bands: counted, adds nothing", halfQuiet, flat (-20.0f), 0.5f, 1.0f },
        { "both quiet in half the bands: ignored", bothQuiet, bothQuiet, 1.0f, 1.0f },
        { "9 dB apart", flat (-20.0f), nineDbDown, 0.5f, 1.0f },
        { "the quieter 15 dB above the floor", flat (-50.0f), flat (-50.0f), 0.5f, 1.0f },
        { "all below the floor", flat (-80.0f), flat (-66.0f), 0.0f, 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto m = measureMasking (row.a, row.b);
        EXPECT_NEAR (m.spectral, row.spectral, 1e-5f);
        EXPECT_NEAR (m.proximity, row.proximity, 1e-5f);
        EXPECT_NEAR (m.score, row.spectral * row.proximity, 1e-5f);
        // Exact on purpose: the short form and the full measure have to give the same float, not
        // just a close one.
        EXPECT_EQ (maskingScore (row.a, row.b), m.score);
        // Swapping the sources must not change a bit of the score, nor the band chosen, so callers
        // may pass a pair in either order.
        const auto swapped = measureMasking (row.b, row.a);
        EXPECT_EQ (swapped.score, m.score);
        EXPECT_EQ (swapped.worstBand, m.worstBand);
    }
}

TEST (MaskingScore, WorstBand)
{
    auto a = flat (-20.0f), b = flat (-20.0f);
    EXPECT_EQ (measureMasking (a, b).worstBand, 0); // all equal: the lowest
    // Bands 12 and 30 are now equally loud in both sources and stand above the rest, so the lower
    // index has to win. Band 31 is then raised further and wins although its index is higher: the
    // index only settles ties.
    a.bands[12] = b.bands[12] = -5.0f;
    a.bands[30] = b.bands[30] = -5.0f;
    EXPECT_EQ (measureMasking (a, b).worstBand, 12);
    a.bands[31] = b.bands[31] = 0.0f;
    EXPECT_EQ (measureMasking (a, b).worstBand, 31);
    EXPECT_EQ (measureMasking (flat (-90.0f), flat (-90.0f)).worstBand, 0); // nothing contributes
}

TEST (MaskingScore, Audibility)
{
    auto s = flat (-20.0f);
    EXPECT_TRUE (isAudible (s));
    // At -70 exactly a source is already inaudible. The two flags are then tried one at a time
    // from -69.9, with bypassed cleared again before monitorActive is set, so that neither hides
    // behind the other.
    s.level = -70.0f;
    EXPECT_FALSE (isAudible (s));
    s.level = -69.9f;
    s.bypassed = true;
    EXPECT_FALSE (isAudible (s));
    s.bypassed = false;
    s.monitorActive = true;
    EXPECT_FALSE (isAudible (s));
}

//==============================================================================
TEST_F (StageMasking, CollisionsListAudiblePairsHighestFirst)
{
    addPeer (maskingPeer (1, "vocal", 0.0f, 0.5f));
    addPeer (maskingPeer (2, "keys", 0.1f, 0.5f));
    addPeer (maskingPeer (3, "bass", 0.9f, 0.5f));
    // Peers 4, 5 and 6 stand exactly where peer 1 stands and have the same bands. If one of them
    // were let in, its pair with peer 1 would score 1.0 and head the list.
    addPeer (maskingPeer (4, "guitar", 0.0f, 0.5f, -70.0f)); // too quiet
    auto bypassed = maskingPeer (5, "pad", 0.0f, 0.5f);
    bypassed.setFlags (MemberRecord::Flag::bypassed);
    addPeer (bypassed);
    auto monitored = maskingPeer (6, "fx", 0.0f, 0.5f);
    monitored.setFlags (MemberRecord::Flag::monitoring);
    addPeer (monitored);
    auto& m = model();

    const auto pairs = m.collisions (0.0f);
    ASSERT_EQ (pairs.size(), 3u); // among 1, 2 and 3 only (the own source has no level yet)
    EXPECT_EQ (pairs[0].uuidA, uuidNumber (1));
    EXPECT_EQ (pairs[0].uuidB, uuidNumber (2));
    // Equal spectra give a spectral part of 1, so the score is proximity alone: 0.1 apart gives
    // about 0.89. Peer 3 is 0.8 and 0.9 away from the other two and scores under 0.001, so those
    // pairs pass a threshold of 0 but not the 0.25 used below.
    EXPECT_NEAR (pairs[0].score, std::exp (-0.01f / 0.09f), 1e-5f);
    for (std::size_t i = 1; i < pairs.size(); ++i)
        EXPECT_GE (pairs[i - 1].score, pairs[i].score);

    const auto strong = m.collisions (0.25f);
    ASSERT_EQ (strong.size(), 1u);
    EXPECT_EQ (strong[0].uuidB, uuidNumber (2));
}

TEST_F (StageMasking, MoverRule)
{
    struct Row
    {
        const char* what;
        const char* roleA;
        float levelA;
        const char* roleB;
        float levelB;
        std::uint8_t mover;
    };
    // Role decides before level: the kick moves although it is 20 dB louder than the vocal. Level
    // counts only between equal roles, and a full tie goes to the second argument.
    for (const auto& row : { Row { "the kick gives way to the vocal", "kick", -10.0f, "vocal", -30.0f, 1 },
                             Row { "the same the other way round", "vocal", -30.0f, "kick", -10.0f, 2 },
                             Row { "two guitars: the quieter moves", "guitar", -30.0f, "guitar", -10.0f, 1 },
                             Row { "two guitars: the quieter moves (B)", "guitar", -10.0f, "guitar", -30.0f, 2 },
                             Row { "equal levels: B moves", "guitar", -20.0f, "guitar", -20.0f, 2 } })
    {
        SCOPED_TRACE (row.what);
        // Both have to go before the next row: the snapshot, so that uuids 1 and 2 are not added
        // twice, and the model, so that nothing of the last row remains in it.
        snapshot.clear();
        stageModel.reset();
        addPeer (maskingPeer (1, row.roleA, 0.0f, 0.5f, row.levelA));
        addPeer (maskingPeer (2, row.roleB, 0.0f, 0.5f, row.levelB));
        const auto s = model().suggestMove (uuidNumber (1), uuidNumber (2));
        ASSERT_TRUE (s.present);
        EXPECT_EQ (s.uuid, uuidNumber (row.mover));
    }

    EXPECT_FALSE (model().suggestMove (uuidNumber (1), uuidNumber (9)).present);
}

TEST_F (StageMasking, SuggestionClearsThePairWithinTheStepLimits)
{
    // Worked through by the rule of referenceSearch: J is exp (-0.0025 / 0.09), about 0.97, so G
    // may be at most 0.58, which takes a distance of about 0.22 from the vocal. The cheapest grid
    // point beyond that is x = 0.25 at the same depth, a move of 0.2 that leaves G at about 0.50.
    addPeer (maskingPeer (1, "vocal", 0.0f, 0.3f));
    auto lead = maskingPeer (2, "guitar", 0.05f, 0.3f);
    lead.setTrackName ("Lead Gtr");
    addPeer (lead);
    auto& m = model();

    const auto s = m.suggestMove (uuidNumber (1), uuidNumber (2));
    ASSERT_TRUE (s.present);
    EXPECT_EQ (s.uuid, uuidNumber (2));
    const auto* mover = m.findSource (uuidNumber (2));
    const float c = std::hypot (s.x - mover->x, 1.5f * (s.z - mover->z));
    EXPECT_GE (c, 0.0495f);
    EXPECT_LE (c, 0.45f);
    EXPECT_LE (s.maskingAfter, 0.6f * s.maskingBefore);
    EXPECT_EQ (s.maskingBefore, maskingScore (*mover, *m.findSource (uuidNumber (1))));
    EXPECT_TRUE (s.text.startsWith ("Move Lead Gtr ")) << s.text;
    EXPECT_TRUE (s.text.endsWith (" % less masking.")) << s.text;
}

TEST_F (StageMasking, SearchMatchesTheRuleOnRandomStages)
{
    // The fixed seed makes a run repeatable. The stages may still differ between compilers, as the
    // order in which the arguments of one call draw their numbers is not set by the language. That
    // does no harm, because both searches see the same stage.
    std::mt19937 random (20240611);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const char* roles[] { "vocal", "kick", "bass", "guitar", "keys", "pad" };
    for (int stage = 0; stage < 12; ++stage)
    {
        snapshot.clear();
        stageModel.reset();
        for (std::uint8_t n = 1; n <= 14; ++n)
        {
            // Levels lie between -60 and -10, so no peer drops out as too quiet. Fourteen peers
            // share six roles, which gives pairs decided by role as well as pairs decided by
            // level.
            auto r = maskingPeer (n, roles[n % 6], unit (random) * 2.0f - 1.0f, unit (random), -60.0f + 50.0f * unit (random));
            for (int b = 0; b < MemberRecord::kNumBands; ++b)
                r.setBandLevel (b, -80.0f + 70.0f * unit (random));
            if (n % 3 == 0)
            {
                r.setFlags (MemberRecord::Flag::stereoInput);
                r.setWidth (100.0f * unit (random));
            }
            addPeer (r);
        }
        auto& m = model();
        int found = 0;
        for (const auto& pair : m.collisions (0.0f))
        {
            const auto& a = *m.findSource (pair.uuidA);
            const auto& b = *m.findSource (pair.uuidB);
            const auto pa = rolePriority (a.role), pb = rolePriority (b.role);
            // The mover rule written out again: the higher priority number moves, and for equal
            // numbers the quieter source, with b moving on a tie. The reference search needs the
            // mover as its first argument.
            const bool aMoves = pa != pb ? pa > pb : b.level > a.level;
            const auto expected = referenceSearch (m, aMoves ? a : b, aMoves ? b : a);
            const auto s = m.suggestMove (pair.uuidA, pair.uuidB);
            ASSERT_EQ (s.present, expected.present);
            if (! s.present)
                continue;
            ++found;
            EXPECT_EQ (s.uuid, expected.uuid);
            EXPECT_EQ (s.x, expected.x);
            EXPECT_EQ (s.z, expected.z);
            EXPECT_EQ (s.maskingBefore, expected.maskingBefore);
            EXPECT_EQ (s.maskingAfter, expected.maskingAfter);
        }
        // Without this a stage where neither search finds a move would pass without comparing any
        // position.
        EXPECT_GT (found, 0);
    }
}

TEST_F (StageMasking, WithoutMaskingOnlyAMoveWithoutMaskingQualifies)
{
    // Spectra that do not overlap: J = 0, and every target has G = 0.
    auto a = maskingPeer (1, "vocal", 0.0f, 0.5f);
    // The level stays at -20 while the bands drop to -90: the peer is audible but shares no
    // spectrum with the other.
    auto b = maskingPeer (2, "keys", 0.0f, 0.5f, -20.0f, -90.0f);
    addPeer (a);
    addPeer (b);
    const auto s = model().suggestMove (uuidNumber (1), uuidNumber (2));
    ASSERT_TRUE (s.present);
    EXPECT_EQ (s.maskingBefore, 0.0f);
    EXPECT_EQ (s.maskingAfter, 0.0f);
    // The share saved would be 0 / 0 here, so the wording for a pair without masking is fixed at
    // 100 %.
    EXPECT_TRUE (s.text.endsWith (": 100 % less masking.")) << s.text;
}

TEST_F (StageMasking, ApplyingASuggestionIsOneUndoableEdit)
{
    addPeer (maskingPeer (1, "vocal", 0.0f, 0.3f));
    addPeer (maskingPeer (2, "kick", 0.0f, 0.3f));
    auto& m = model();
    // The target is where the peer already stands, yet the move is recorded. It gives the undo
    // list an earlier entry, which shows that the suggestion adds one edit and that undo takes
    // back just that one.
    m.moveSource (uuidNumber (1), 0.0f, 0.3f);
    const auto s = m.suggestMove (uuidNumber (1), uuidNumber (2));
    ASSERT_TRUE (s.present);
    takePosted();

    m.applySuggestion (s);
    ASSERT_EQ (m.getUndoList().size(), 2u);
    EXPECT_EQ (m.getUndoList().back().name, "Suggested move");
    EXPECT_EQ (m.getUndoList().front().name, "Move source");
    auto sent = takePosted();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].target, uuidNumber (2));
    EXPECT_NEAR (sent[0].value, s.x, 1e-5f);

    m.undo();
    sent = takePosted();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_NEAR (sent[0].value, 0.0f, 1e-5f);
    EXPECT_NEAR (sent[1].value, 0.3f, 1e-5f);

    // The source has left: nothing changes.
    snapshot.pop_back();
    m.refresh();
    m.applySuggestion (s);
    EXPECT_EQ (m.getUndoList().size(), 1u);
    EXPECT_EQ (m.getUndoList().back().name, "Move source");
}

//==============================================================================
TEST (SuggestionText, Wording)
{
    Source mover = flat (-20.0f, 0.2f, 0.3f);
    mover.name = "Lead Vox";
    mover.globals = { 0.0f, 100.0f, 0.0f, 20.0f, 30.0f, 0.0f, 0.0f, 0.0f };

    engine::RoomModel room;
    room.load (0, 1.0, 0.0);
    // The depth 0.6 m further back, found by halving.
    float lo = mover.z, hi = 1.0f;
    // Keeps lo at a depth less than 0.6 m behind the mover, relying on depth growing with z. Sixty
    // rounds are more than a float can resolve; once lo and hi are neighbours, further rounds
    // change nothing. The result lies just under 0.6 m and is printed as 0.60.
    for (int i = 0; i < 60; ++i)
    {
        const float mid = 0.5f * (lo + hi);
        (room.depthCoordinate (mid) - room.depthCoordinate (mover.z) < 0.6 ? lo : hi) = mid;
    }
    // One unit of x is half the stage width, so metres are divided by halfWidth. A smaller x is to
    // the left.
    const float x = mover.x - (float) (0.25 / room.layout.halfWidth);

    // The percentage is the share of masking removed: from 1.0 to 0.3 is 70 %, and from 0.5 to 0.1
    // below is 80 %. A direction without movement is left out of the sentence.
    EXPECT_EQ (suggestionText (mover, x, lo, 1.0f, 0.3f), "Move Lead Vox 0.60 m back and 0.25 m left: 70 % less masking.");
    EXPECT_EQ (suggestionText (mover, mover.x, lo, 0.5f, 0.1f), "Move Lead Vox 0.60 m back: 80 % less masking.");
    EXPECT_EQ (suggestionText (mover, mover.x + (float) (1.5 / room.layout.halfWidth), mover.z, 0.5f, 0.3f),
               "Move Lead Vox 1.5 m right: 40 % less masking.");

    // Less than 0.1 m both ways is "a step"; a source without a name goes by its role.
    mover.name = {};
    mover.role = "keys";
    EXPECT_EQ (suggestionText (mover, mover.x + (float) (0.05 / room.layout.halfWidth), mover.z, 0.8f, 0.4f),
               "Move keys a step: 50 % less masking.");

    // 0.05 across a stage 1.5 m half wide (room 3 at full size) is 0.075 m: "a step".
    mover.globals[MemberRecord::Global::room] = 3.0f;
    mover.globals[MemberRecord::Global::size] = 100.0f;
    engine::RoomModel small;
    small.load (3, 1.0, 0.0);
    ASSERT_DOUBLE_EQ (small.layout.halfWidth, 1.5);
    EXPECT_EQ (suggestionText (mover, mover.x + 0.05f, mover.z, 0.6f, 0.15f), "Move keys a step: 75 % less masking.");

    // Forward, with the depth worked out in the mover's own room and size.
    mover.globals[MemberRecord::Global::room] = 3.0f;
    mover.globals[MemberRecord::Global::size] = 140.0f;
    engine::RoomModel big;
    big.load (3, 1.4, 0.0);
    // Size 140 in the globals corresponds to a factor of 1.4 here. The expected distance is worked
    // out from the room model, so the test checks that the mover's own room and size are used, not
    // a fixed number of metres.
    const auto metres = big.depthCoordinate (mover.z) - big.depthCoordinate (0.1f);
    EXPECT_EQ (suggestionText (mover, mover.x, 0.1f, 1.0f, 0.5f),
               "Move keys " + formatDistance (std::abs (metres)) + " forward: 50 % less masking.");
}
