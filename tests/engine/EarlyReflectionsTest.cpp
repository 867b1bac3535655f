/*
 * Drives EarlyReflections with small hand-made tap lists and checks both the sound and the tap
 * state it exposes. The usual path is prepare, then loadTaps for a list that takes effect at once,
 * then updateFilters to start a crossfade to another list, with process moving the fade forward.
 * Inputs are mostly a single impulse, whose first non-zero output index is the delay heard, or
 * seeded noise where power or exact bits matter. Tap indexes refer to the merged list while a fade
 * runs and to the new list once it has ended.
 */
#include "engine/EarlyReflections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace sennwick::engine;

namespace
{
constexpr double fs = 48000.0;
constexpr int block = 256;

// Tap values are given in the order key, delay in samples, gain, unit, input channel. They keep
// the order written, and count serves first as the next free index and then as the size.
ReflectionList listOf (std::initializer_list<ReflectionTap> taps)
{
    ReflectionList list;
    for (const auto& t : taps)
        list.taps[std::size_t (list.count++)] = t;
    return list;
}

// Owns an EarlyReflections prepared for 48 kHz and blocks of 256. State carries over between calls
// of run, so a test can render a lead-in, change the taps and go on from there.
struct Renderer
{
    EarlyReflections er;
    // The default of 2000 samples is also the limit that the clamping test below runs into.
    Renderer (int maxDelay = 2000) { er.prepare (fs, maxDelay, block); }

    // Runs n samples of one input channel (mono) and returns the left and right wet outputs.
    void run (const std::vector<float>& in, std::vector<float>& left, std::vector<float>& right, int channels = 1)
    {
        // Both outputs start from silence on each call, so the result holds whether process adds
        // to its output or overwrites it.
        left.assign (in.size(), 0.0f);
        right.assign (in.size(), 0.0f);
        for (std::size_t at = 0; at < in.size(); at += block)
        {
            // The last block takes what is left: 600 samples run as 256, 256 and 88, so no call
            // goes past the prepared block size or the end of the vectors.
            const int n = int (std::min<std::size_t> (block, in.size() - at));
            // With two channels the same signal feeds both inputs; with one, the second pointer is
            // null.
            er.process (in.data() + at, channels == 2 ? in.data() + at : nullptr, channels, left.data() + at, right.data() + at, n);
        }
    }
};

// Compares with exact zero, so even the faintest leak counts as sound. A result of -1 means the
// whole vector is silent.
int firstNonZero (const std::vector<float>& v)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return int (i);
    return -1;
}
} // namespace

TEST (EarlyReflections, TapHearsItsDelayAndClampsOutOfRange)
{
    // Delays below 1 are heard at 1, and 5000 is heard at 2000, the maximum the Renderer prepared.
    struct Case { int delay; int heard; };
    for (Case c : { Case { 100, 100 }, Case { 0, 1 }, Case { -5, 1 }, Case { 5000, 2000 } })
    {
        Renderer r;
        r.er.loadTaps (listOf ({ { 7, c.delay, 0.5f, 0, 0 } }));
        // Loading must not start a fade, or the impulse would be scaled by fade weights as well as
        // by the tap gain.
        ASSERT_FALSE (r.er.isCrossfading());
        // 2500 samples leave room for the clamped delay of 2000 to show up inside the output.
        std::vector<float> in (2500, 0.0f), left, right;
        in[0] = 1.0f;
        r.run (in, left, right);
        EXPECT_EQ (firstNonZero (left), c.heard) << c.delay;
        EXPECT_FLOAT_EQ (left[std::size_t (c.heard)], 0.5f * 0.25f); // two diffusion all-passes at 0.5
        // Unit 0 belongs to the left side, so the right output must stay exactly silent.
        EXPECT_EQ (firstNonZero (right), -1);
    }
}

TEST (EarlyReflections, UnitsGoToTheirSideAndMonoLeavesChannelOneSilent)
{
    Renderer r;
    // Unit 4 sounds on the right and unit 1 on the left, while the last value picks the input
    // channel read. The differing delays of 10 and 20 tell the two taps apart.
    r.er.loadTaps (listOf ({ { 1, 10, 1.0f, 4, 0 }, { 2, 20, 1.0f, 1, 1 } }));
    std::vector<float> in (600, 0.0f), left, right;
    in[0] = 1.0f;
    r.run (in, left, right, 1);
    EXPECT_EQ (firstNonZero (right), 10);
    EXPECT_EQ (firstNonZero (left), -1); // channel-1 tap reads the unwritten line

    Renderer s;
    s.er.loadTaps (listOf ({ { 1, 10, 1.0f, 4, 0 }, { 2, 20, 1.0f, 1, 1 } }));
    s.run (in, left, right, 2);
    // With the second channel fed, the tap that was silent above is heard at its own delay of 20.
    EXPECT_EQ (firstNonZero (left), 20);
}

TEST (EarlyReflections, CrossfadeLengthIsWholeSegments)
{
    // Fades run in 32-sample segments with at least one of them: 10 and 0 both give 32, while 300
    // / 32 = 9.375 gives 9 segments, or 288 samples.
    struct Case { int ramp; int length; };
    for (Case c : { Case { 10, 32 }, Case { 300, 288 }, Case { 2048, 2048 }, Case { 0, 32 } })
    {
        Renderer r;
        r.er.loadTaps (listOf ({ { 1, 10, 1.0f, 0, 0 } }));
        r.er.updateFilters (listOf ({ { 1, 10, 0.5f, 0, 0 } }), c.ramp, false);
        EXPECT_EQ (r.er.crossfadeSamples(), c.length) << c.ramp;

        // It ends after exactly that many samples, whatever the block sizes.
        std::vector<float> in (std::size_t (c.length - 1), 0.0f), left, right;
        r.run (in, left, right);
        EXPECT_TRUE (r.er.isCrossfading());
        float x = 0.0f, l = 0.0f, rr = 0.0f;
        // One more sample completes the length. For the 288 case the run before was 287 samples,
        // split 256 and 31, so the count must carry across calls that end inside a segment.
        r.er.process (&x, nullptr, 1, &l, &rr, 1);
        EXPECT_FALSE (r.er.isCrossfading());
        // When the fade ends, the target gain becomes the starting gain of the next one.
        EXPECT_EQ (r.er.tap (0).fromGain, 0.5f);
    }
}

TEST (EarlyReflections, PiecesOfAnyLengthGiveTheSameBitsAsWholeBlocks)
{
    // The units filter four samples at a time and their coefficient ramps (plain, or
    // interpolated at high rates) run across calls: a control block rendered in pieces must
    // give exactly what it gives in one piece while every unit's sections glide to new shapes,
    // and in pieces of any length once they have settled. (During a tap crossfade the pieces
    // keep to its 32-sample segments: the taps' gain slopes restart at every call.)
    for (const bool highRate : { false, true })
    {
        std::array<ReflectionList, 3> lists;
        for (std::size_t l = 0; l < lists.size(); ++l)
        {
            for (int u = 0; u < ReflectionList::unitCount; ++u)
            {
                // One tap for each unit, on alternating channels. Keys stay the same from list to
                // list, while delays shift by 3 samples, so that changing lists moves the read
                // positions as well as the filters.
                lists[l].taps[std::size_t (lists[l].count++)] = { std::uint32_t (10 * u + 1), 40 + 97 * u + 3 * int (l), 0.3f, std::uint8_t (u), std::uint8_t (u % 2) };
                // The three shape values depend on both list and unit, which gives the units
                // different filter glides to follow.
                lists[l].units[std::size_t (u)] = { -3.0f * float (l) + float (u), 2.0f * float (l) - float (u), 1.5f * float (l + u) };
            }
        }

        EarlyReflections whole, pieces;
        for (auto* er : { &whole, &pieces })
        {
            er->prepare (fs, 2000, block);
            er->setHighRate (highRate);
            er->loadTaps (lists[0]);
        }

        std::mt19937 random (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> inL (block), inR (block), wholeL (block), wholeR (block), piecesL (block), piecesR (block);
        for (int controlBlock = 0; controlBlock < 12; ++controlBlock)
        {
            // Both instances get the same update at the same block: list 0 at block 1, list 1 at
            // block 4 (as a room change), list 2 at block 7 and list 0 again at block 10. The
            // blocks between them run with the tap fade finished.
            if (controlBlock % 3 == 1 && ! whole.isCrossfading())
                for (auto* er : { &whole, &pieces })
                    er->updateFilters (lists[std::size_t (controlBlock / 3 % 3)], block, controlBlock == 4);

            for (int i = 0; i < block; ++i)
            {
                inL[std::size_t (i)] = noise (random);
                inR[std::size_t (i)] = noise (random);
            }
            std::fill (wholeL.begin(), wholeL.end(), 0.0f);
            std::fill (wholeR.begin(), wholeR.end(), 0.0f);
            std::fill (piecesL.begin(), piecesL.end(), 0.0f);
            std::fill (piecesR.begin(), piecesR.end(), 0.0f);
            // Read before processing, because a 256-sample fade starts and ends inside this one
            // block and the flag would be gone afterwards.
            const bool crossfading = whole.isCrossfading();
            whole.process (inL.data(), inR.data(), 2, wholeL.data(), wholeR.data(), block);
            // The step adds the old piece to the position first and then picks the next piece.
            // During a fade that gives 32, 64, 32, 64, 32, 32, which are whole segments. Otherwise
            // it gives 1, 4, 13, 40, 60, 59, 56 and a last 23, which cuts the four-sample groups
            // at odd places.
            for (int at = 0, piece = crossfading ? 32 : 1; at < block;
                 at += piece, piece = crossfading ? (at % 96) + 32 : piece * 3 % 61 + 1)
            {
                const int n = std::min (piece, block - at);
                pieces.process (inL.data() + at, inR.data() + at, 2, piecesL.data() + at, piecesR.data() + at, n);
            }
            // Comparing bytes rather than values also tells +0 from -0, so the two paths must
            // round identically.
            ASSERT_EQ (std::memcmp (wholeL.data(), piecesL.data(), sizeof (float) * block), 0) << controlBlock << " high rate " << highRate;
            ASSERT_EQ (std::memcmp (wholeR.data(), piecesR.data(), sizeof (float) * block), 0) << controlBlock << " high rate " << highRate;
        }
    }
}

TEST (EarlyReflections, SmallMovesGlideAsOneTapLargerOnesCrossOver)
{
    // A move of up to 2 samples in either direction stays one tap although the keys differ (100
    // and 200). A move of 3, or a room change with a move of 1, keeps the old and the new tap side
    // by side until the fade ends.
    struct Case { int move; bool roomChanged; int tapsDuringFade; };
    for (Case c : { Case { 1, false, 1 }, Case { 2, false, 1 }, Case { -2, false, 1 }, Case { 3, false, 2 }, Case { 1, true, 2 } })
    {
        Renderer r;
        r.er.loadTaps (listOf ({ { 100, 500, 1.0f, 2, 0 } }));
        r.er.updateFilters (listOf ({ { 200, 500 + c.move, 1.0f, 2, 0 } }), block, c.roomChanged);
        ASSERT_EQ (r.er.tapCount(), c.tapsDuringFade) << c.move;
        if (c.tapsDuringFade == 1)
        {
            const auto& t = r.er.tap (0);
            // The gliding tap already carries the new key, while its from values still describe
            // the old one.
            EXPECT_EQ (t.key, 200u);
            EXPECT_EQ (t.fromDelay, 500);
            EXPECT_EQ (t.toDelay, 500 + c.move);
            EXPECT_EQ (t.fromGain, 1.0f);
        }

        // These 256 samples are the whole fade. Afterwards one tap is left in both situations, and
        // its target delay has become its starting delay.
        std::vector<float> in (block, 0.0f), left, right;
        r.run (in, left, right);
        ASSERT_EQ (r.er.tapCount(), 1);
        EXPECT_EQ (r.er.tap (0).key, 200u);
        EXPECT_EQ (r.er.tap (0).fromDelay, 500 + c.move);
    }
}

TEST (EarlyReflections, FadeShapes)
{
    // A new tap fades in along sin(p pi/2), a vanishing one out along cos(p pi/2), and
    // a tap that keeps its delay across a room change glides its gain linearly.
    Renderer r;
    r.er.loadTaps (listOf ({ { 1, 100, 1.0f, 0, 0 }, { 3, 300, 0.8f, 0, 0 } }));
    r.er.updateFilters (listOf ({ { 2, 200, 1.0f, 0, 0 }, { 3, 300, 0.4f, 0, 0 } }), 1024, true);
    ASSERT_EQ (r.er.tapCount(), 3);

    std::vector<float> in (block, 0.0f), left, right;
    // Each pass runs one 256-sample block, or 8 segments, so the weights are checked at 0, 256,
    // 512 and 768 of 1024 samples.
    for (int segmentsRun = 0; segmentsRun * 32 < 1024; segmentsRun += 8)
    {
        // The raised cosine gives p = 0, 0.146, 0.5 and 0.854 at those four points. The taps sit
        // in key order: 0 vanishes, 1 is new and 2 is shared. At p = 0.5 the first two weigh
        // 0.707, and the shared one 0.4 + 0.2 = 0.6.
        const double p = 0.5 - 0.5 * std::cos (std::numbers::pi * segmentsRun * 32 / 1024.0);
        EXPECT_NEAR (r.er.tap (0).weightFrom, std::cos (p * std::numbers::pi / 2.0), 1e-6);
        EXPECT_NEAR (r.er.tap (1).weightTo, std::sin (p * std::numbers::pi / 2.0), 1e-6);
        EXPECT_NEAR (r.er.tap (2).weightFrom, (1.0 - p) * 0.8, 1e-6); // both reads at one delay
        EXPECT_NEAR (r.er.tap (2).weightTo, p * 0.4, 1e-6);
        r.run (in, left, right);
    }
    EXPECT_EQ (r.er.tapCount(), 2);
}

TEST (EarlyReflections, CrossfadeKeepsThePowerBlendWithNoise)
{
    // Uncorrelated reads (a room change) of white noise: the output power follows
    // (1 - p) A^2 + p B^2 along the raised-cosine position p, with no dip in the middle.
    constexpr int length = 8192;
    constexpr int window = 1024;
    constexpr double A = 1.0, B = 0.5;
    constexpr int runs = 16;

    // One mean square for each of 8 windows. Sixteen runs of 1024 samples put 16384 squares in a
    // mean, a relative spread of about sqrt(2 / 16384) = 1.1 %, well inside the 5 % tolerance
    // below.
    std::vector<double> power (length / window, 0.0);
    std::mt19937 random (1234);
    std::normal_distribution<float> noise;

    for (int run = 0; run < runs; ++run)
    {
        Renderer r (4000);
        r.er.loadTaps (listOf ({ { 1, 100, float (A), 0, 0 } }));
        // The lead-in of 4096 samples is longer than the new delay of 3100, so the fade's second
        // read finds noise from its first sample on and not the silence of an unfilled line.
        std::vector<float> in (4096 + length), left, right;
        for (auto& v : in)
            v = noise (random);

        std::vector<float> head (in.begin(), in.begin() + 4096), headL, headR;
        r.run (head, headL, headR);
        r.er.updateFilters (listOf ({ { 1, 3100, float (B), 0, 0 } }), length, true);
        std::vector<float> fade (in.begin() + 4096, in.end());
        r.run (fade, left, right);

        for (int w = 0; w < length / window; ++w)
            for (int i = 0; i < window; ++i)
                power[std::size_t (w)] += double (left[std::size_t (w * window + i)]) * left[std::size_t (w * window + i)] / (window * runs);
    }

    for (int w = 0; w < length / window; ++w)
    {
        const double mid = (w + 0.5) * window / length;
        const double p = 0.5 - 0.5 * std::cos (std::numbers::pi * mid);
        // The tolerance scales with the expected power. In the first window p is about 0.01 and
        // the power about 0.99; in the last it nears B squared, 0.25.
        EXPECT_NEAR (power[std::size_t (w)], (1.0 - p) * A * A + p * B * B, 0.05 * ((1.0 - p) * A * A + p * B * B)) << w;
    }
}

TEST (EarlyReflections, CorrelatedReadsUseTheCoherenceTable)
{
    std::vector<float> table (EarlyReflections::coherenceTableSize, 0.0f);
    table[0] = 1.0f;
    // The delay moves from 100 to 140, so entry 40 is the one that must be read. Its neighbours
    // are zero, which makes an index that is off by one show up.
    table[40] = 0.7f;
    Renderer r;
    r.er.setCoherenceTable (table.data());
    r.er.loadTaps (listOf ({ { 1, 100, 1.0f, 0, 0 } }));
    r.er.updateFilters (listOf ({ { 1, 140, 1.0f, 0, 0 } }), 256, false);
    EXPECT_FLOAT_EQ (r.er.tap (0).correlation, 0.7f);

    // Halfway through, equal gains with correlation r carry 1 / sqrt(0.5 + 0.5 r) each half.
    std::vector<float> in (128, 0.0f), left, right;
    r.run (in, left, right);
    // With equal gains the sum's power is 0.25 + 0.25 + 0.5 * 0.7 = 0.85 before correction.
    // Dividing 0.5 by its root gives 0.542 for each weight and brings the power back to 1.
    const double expected = 0.5 * std::sqrt (1.0 / (0.25 + 0.25 + 0.5 * 0.7));
    EXPECT_NEAR (r.er.tap (0).weightFrom, expected, 1e-6);
    EXPECT_NEAR (r.er.tap (0).weightTo, expected, 1e-6);
}

TEST (EarlyReflections, MergeKeepsTheFirst640ByKey)
{
    ReflectionList even, odd;
    for (int i = 0; i < 320; ++i)
        even.taps[std::size_t (even.count++)] = { std::uint32_t (2 * i), 10 + i, 0.01f, 0, 0 };
    // Odd keys from 1 to 1279 interleave with the even ones from 0 to 638. Together they are 960
    // taps, more than the 640 the merged list holds.
    for (int i = 0; i < 640; ++i)
        odd.taps[std::size_t (odd.count++)] = { std::uint32_t (2 * i + 1), 10 + i, 0.01f, 3, 0 };

    Renderer r;
    r.er.loadTaps (even);
    ASSERT_EQ (r.er.tapCount(), 320);
    r.er.updateFilters (odd, 256, true);
    ASSERT_EQ (r.er.tapCount(), 640);
    // The merge runs in key order, so the list is full after key 639 and the odd taps from 641
    // upwards find no place.
    EXPECT_EQ (r.er.tap (639).key, 639u);

    std::vector<float> in (256, 0.0f), left, right;
    r.run (in, left, right);
    // Once the even taps have faded out, the odd keys 1 to 639 remain. Taps cut off by the merge
    // do not come back when room frees up.
    ASSERT_EQ (r.er.tapCount(), 320);
    for (int i = 0; i < 320; ++i)
        EXPECT_EQ (r.er.tap (i).key, std::uint32_t (2 * i + 1));
}

TEST (EarlyReflections, ResetEmptiesAndSilences)
{
    Renderer r;
    r.er.loadTaps (listOf ({ { 1, 10, 1.0f, 0, 0 } }));
    // A constant input of ones leaves the delay memory full of sound for reset to clear.
    std::vector<float> in (block, 1.0f), left, right;
    r.run (in, left, right);
    r.er.reset();
    EXPECT_EQ (r.er.tapCount(), 0);
    r.er.loadTaps (listOf ({ { 1, 10, 1.0f, 0, 0 } }));
    // With silent input, a non-zero output could come only from memory that survived the reset, as
    // the reloaded tap reads 10 samples back.
    std::fill (in.begin(), in.end(), 0.0f);
    r.run (in, left, right);
    EXPECT_EQ (firstNonZero (left), -1);
}
