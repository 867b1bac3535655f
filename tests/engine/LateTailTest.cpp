/*
 * Checks the late reverberation from its delay lengths up to the calibration numbers. A DelaySet
 * comes from the stored prime table or from the generator. A LateTail is then given its capacity
 * by setup, its lengths by setDelays and its decay times by setDecay, in that order, before
 * samples run. Tests look at the loop gain, the measured decay, the clearing of old sound and the
 * bit-exact match of block and sample processing. The last two compare the calibration with the
 * room model and with a fresh measurement.
 */
#include "engine/LateTail.h"
#include "engine/RoomModel.h"
#include "engine/TailCalibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>
#include <cstring>
#include <set>
#include <vector>

using namespace sennwick::engine;

namespace
{
// Gives the tail just the capacity this set needs: the summed long lengths, the summed short
// lengths and the longest diffuser. A failed ASSERT leaves this helper and not the calling test,
// which goes on with the failure recorded.
void setUpFor (LateTail& tail, const DelaySet& set, double fs)
{
    tail.setup (fs, std::accumulate (set.longLengths.begin(), set.longLengths.end(), 0),
                std::accumulate (set.shortLengths.begin(), set.shortLengths.end(), 0),
                *std::max_element (set.diffuserLengths.begin(), set.diffuserLengths.end()));
    ASSERT_TRUE (tail.setDelays (set));
}

// Decay time of a 1 kHz band of an impulse response: Schroeder integral, fit from -5 to -25 dB.
double decayAt1k (const std::vector<float>& ir, double fs)
{
    const double w0 = 2.0 * std::numbers::pi * 1000.0 / fs;
    // These are the terms of a standard band-pass biquad with unity gain at its centre. Dividing
    // the sine by 2.828 means a Q of about 1.414.
    const double alpha = std::sin (w0) / 2.828, cs = std::cos (w0), a0 = 1.0 + alpha;
    std::vector<double> band (ir.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // The second pass filters the result of the first in place, which makes the band edges
    // steeper. In-place work is fine because each value is read before it is overwritten.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Cleared before each pass, so the end of the first does not ring into the start of the
        // second.
        x1 = x2 = y1 = y2 = 0;
        for (std::size_t n = 0; n < ir.size(); ++n)
        {
            const double x = pass == 0 ? double (ir[n]) : band[n];
            const double y = (alpha * x - alpha * x2 + 2.0 * cs * y1 - (1.0 - alpha) * y2) / a0;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            band[n] = y;
        }
    }

    std::vector<double> edc (band.size());
    double sum = 0.0;
    // Summing from the end gives, at each index, the energy still to come. That curve cannot rise,
    // and it is far smoother than the squared signal.
    for (std::size_t n = band.size(); n-- > 0;)
        edc[n] = (sum += band[n] * band[n]);

    // Least-squares line through the energy decay curve between -5 and -25 dB.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (std::size_t n = 0; n < edc.size(); ++n)
    {
        const double db = 10.0 * std::log10 (edc[n] / edc[0]);
        // Skips the early part, where the direct build-up would bend the line.
        if (db > -5.0)
            continue;
        // The curve falls steadily, so the first value under -25 dB ends the range for good.
        if (db < -25.0)
            break;
        const double t = double (n) / fs;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++count;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    // The slope is in dB per second, so the time to fall 60 dB follows directly: a slope of -30
    // gives 2 s.
    return -60.0 / slope;
}
} // namespace

TEST (DelaySet, GeneratedChannelZeroReproducesTheTable)
{
    for (std::uint32_t room = 0; room < 6; ++room)
    {
        const DelaySet set = generateDelaySet (room, 48000.0, 0);
        // The table holds rows of long and short lengths by turns, two for each channel. Equality
        // shows that the generator still produces the stored numbers.
        EXPECT_EQ (set.longLengths, kTailDelayPrimes[room][0]) << room;
        EXPECT_EQ (set.shortLengths, kTailDelayPrimes[room][1]) << room;
    }
}

TEST (DelaySet, GeneratedDiffusers)
{
    EXPECT_EQ (generateDelaySet (0, 48000.0, 0).diffuserLengths, (std::array<int, 4> { 53, 113, 179, 251 }));
    EXPECT_EQ (generateDelaySet (5, 48000.0, 0).diffuserLengths, (std::array<int, 4> { 107, 223, 353, 509 }));

    // Channel 1 avoids every length channel 0 took.
    for (std::uint32_t room = 0; room < 6; ++room)
    {
        const DelaySet a = generateDelaySet (room, 48000.0, 0), b = generateDelaySet (room, 48000.0, 1);
        // Collects the long, short and diffuser lengths of channel 0, since a shared length would
        // make the two channels resonate alike.
        std::set<int> first (a.longLengths.begin(), a.longLengths.end());
        first.insert (a.shortLengths.begin(), a.shortLengths.end());
        first.insert (a.diffuserLengths.begin(), a.diffuserLengths.end());
        for (int d : b.diffuserLengths)
        {
            EXPECT_EQ (first.count (d), 0u);
            EXPECT_TRUE (isPrime (d));
        }
    }
}

TEST (DelaySet, MakeDelaySetScalesTheTable)
{
    for (std::uint32_t room = 0; room < 6; ++room)
        for (int ch = 0; ch < 2; ++ch)
        {
            const DelaySet at48 = makeDelaySet (room, 48000.0, ch);
            EXPECT_EQ (at48.longLengths, kTailDelayPrimes[room][std::size_t (2 * ch)]);
            EXPECT_EQ (at48.shortLengths, kTailDelayPrimes[room][std::size_t (2 * ch + 1)]);
            EXPECT_EQ (at48.diffuserLengths, generateDelaySet (room, 48000.0, ch).diffuserLengths);

            // Twice the table's 48 kHz rate scales by exactly 2, so no rounding enters and the
            // lengths simply double.
            const DelaySet at96 = makeDelaySet (room, 96000.0, ch);
            for (std::size_t i = 0; i < 16; ++i)
            {
                EXPECT_EQ (at96.longLengths[i], 2 * at48.longLengths[i]);
                EXPECT_EQ (at96.shortLengths[i], 2 * at48.shortLengths[i]);
            }
        }

    // A room index past the last falls back to room 0.
    EXPECT_EQ (makeDelaySet (9, 48000.0, 0).longLengths, kTailDelayPrimes[0][0]);
}

TEST (DelaySet, LowRatesKeepLengthsDistinctAndAtLeastTwo)
{
    // At a very low rate rounding collapses short lengths: later ones are raised until unique.
    const DelaySet set = makeDelaySet (0, 1000.0, 0);
    // Long and short rows are checked apart, so distinct lengths are asked for within a row and
    // not between the two.
    for (const auto* row : { &set.longLengths, &set.shortLengths })
    {
        std::set<int> seen;
        for (int v : *row)
        {
            EXPECT_GE (v, 2);
            EXPECT_TRUE (seen.insert (v).second) << v;
        }
    }
    EXPECT_EQ (set.shortLengths[0], 2); // 47 / 48 rounds to 1, raised to 2
}

TEST (DelaySet, PrimeHelpers)
{
    EXPECT_FALSE (isPrime (1));
    EXPECT_TRUE (isPrime (2));
    EXPECT_TRUE (isPrime (3));
    EXPECT_FALSE (isPrime (9));
    EXPECT_TRUE (isPrime (1777));

    // The search marks the primes it hands out, which is why the same question gets a new answer
    // each time.
    std::vector<bool> used (200, false);
    // 101 is one step from 100. 103 and 97 are both three away, and the upper one comes first.
    EXPECT_EQ (nearestUnusedPrime (100.0, used), 101);
    EXPECT_EQ (nearestUnusedPrime (100.0, used), 103); // upwards first at each distance
    EXPECT_EQ (nearestUnusedPrime (100.0, used), 97);
    // Close to 1 the answer is 3 and not 2.
    EXPECT_EQ (nearestUnusedPrime (1.0, used), 3);
}

TEST (LateTail, LoopGainBelowOneEverywhere)
{
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (std::uint32_t room = 0; room < 6; ++room)
        {
            LateTail tails[2];
            // Delays depend on room, rate and channel, so they are set once here; size and
            // brightness change only the decay inside the loops below.
            for (int ch = 0; ch < 2; ++ch)
                setUpFor (tails[ch], makeDelaySet (room, fs, ch), fs);

            for (double size : { 0.7, 1.0, 1.4 })
                for (double bright : { -1.0, 0.0, 1.0 })
                {
                    RoomModel model;
                    model.load (room, size, bright);
                    for (auto& tail : tails)
                    {
                        tail.setDecay (tailDecaysOf (model));
                        for (int line = 0; line < LateTail::lineCount; ++line)
                            for (double f = 0.0; f < 0.5 * fs; f += 0.5 * fs / 400.0)
                                ASSERT_LT (tail.lineLoopGain (line, f), 1.0)
                                    << fs << " room " << room << " size " << size << " bright " << bright << " line " << line << " f " << f;
                    }
                }
        }
}

TEST (LateTail, ImpulseDecayMatchesTheRoomAt1k)
{
    constexpr double fs = 48000.0;
    for (std::uint32_t room = 0; room < 6; ++room)
    {
        RoomModel model;
        model.load (room, 1.0, 0.0);
        LateTail tail;
        setUpFor (tail, makeDelaySet (room, fs, 0), fs);
        tail.setDecay (tailDecaysOf (model));

        // For a decay of 2 s this is 3.2 s of sound. The fit ends at -25 dB, after about 25/60 of
        // the decay, so cutting off the response there hardly affects it.
        std::vector<float> ir (std::size_t ((1.5 * model.decayAt (1000.0) + 0.2) * fs));
        for (std::size_t n = 0; n < ir.size(); ++n)
            ir[n] = tail.processSample (n == 0 ? 1.0f : 0.0f);

        const double measured = decayAt1k (ir, fs);
        // The measured time may differ from the model by 10 %.
        EXPECT_NEAR (measured, model.decayAt (1000.0), 0.1 * model.decayAt (1000.0)) << kRoomSpecs[room].name;
    }
}

TEST (LateTail, SilentUntilTheShortestLineAndDecaying)
{
    constexpr double fs = 48000.0;
    const DelaySet set = makeDelaySet (2, fs, 1);
    LateTail tail;
    setUpFor (tail, set, fs);
    tail.setDecay (1.0f, 0.8f, 0.5f);

    const int shortest = *std::min_element (set.longLengths.begin(), set.longLengths.end());
    // A steady input of 1 keeps pushing sound in, yet nothing may come out before the shortest
    // long line has delivered its first sample.
    for (int n = 0; n < shortest; ++n)
        ASSERT_EQ (tail.processSample (1.0f), 0.0f) << n;

    // Drops what the loop above fed in, so the impulse is measured alone.
    tail.reset();
    double early = 0.0, late = 0.0;
    for (int n = 0; n < int (fs * 2); ++n)
    {
        // The first half second goes into early and the other 1.5 s into late. The longest decay
        // set is 1 s, so about 30 dB are lost by the split, well beyond the 20 dB asked for.
        const float y = tail.processSample (n == 0 ? 1.0f : 0.0f);
        (n < fs / 2 ? early : late) += double (y) * y;
    }
    EXPECT_GT (early, 0.0);
    EXPECT_LT (late, early * 1e-2);
}

TEST (LateTail, NewDelaysClearTheOldSound)
{
    // A room switch must not play the previous room's memory through the new layout.
    constexpr double fs = 48000.0;
    const DelaySet a = makeDelaySet (5, fs, 0), b = makeDelaySet (3, fs, 0);
    LateTail tail;
    // Capacity is chosen large enough for both sets, so the switch needs no second setup.
    tail.setup (fs, 80000, 8000, 1024);
    ASSERT_TRUE (tail.setDelays (a));
    tail.setDecay (2.0f, 2.0f, 1.5f);
    // 4000 samples of input are followed by 16000 of silence, a third of a second. With a decay of
    // 2 s the lines are still full of sound at the switch.
    for (int n = 0; n < 20000; ++n)
        tail.processSample (n < 4000 ? 0.5f : 0.0f);

    ASSERT_TRUE (tail.setDelays (b));
    tail.setDecay (2.0f, 2.0f, 1.5f);
    // Silent input must give exact zeros, because leftovers in the lines, diffusers or filters
    // would be heard here.
    for (int n = 0; n < 4000; ++n)
        ASSERT_EQ (tail.processSample (0.0f), 0.0f);
}

TEST (LateTail, BlocksGiveTheSameBitsAsSamples)
{
    // The block path works on many lines and samples at once; it must keep every operation of
    // the per-sample definition in its order. Rooms with short and long lines, rates that
    // shorten the segments, blocks that split segments anywhere (the sizes are taken in turn:
    // a block too short for segments goes sample by sample between block-wise ones), an
    // impulse then noise.
    struct Case { std::uint32_t room; int channel; double fs; std::vector<int> blocks; };
    const Case cases[] = { { 0, 0, 48000.0, { 256 } },       { 5, 1, 48000.0, { 100 } },   { 3, 0, 44100.0, { 37 } },
                           { 2, 1, 96000.0, { 512 } },       { 4, 0, 22050.0, { 7 } },     { 1, 1, 8000.0, { 64 } },
                           { 0, 1, 48000.0, { 3, 61, 9, 200, 1 } }, { 5, 0, 44100.0, { 13, 5, 130 } } };
    for (const Case& c : cases)
    {
        const DelaySet set = makeDelaySet (c.room, c.fs, c.channel);
        LateTail blocks, samples;
        // Both tails get the same delays and decay, so a difference can come only from the way the
        // samples are processed.
        setUpFor (blocks, set, c.fs);
        setUpFor (samples, set, c.fs);
        blocks.setDecay (2.5f, 2.0f, 1.2f);
        samples.setDecay (2.5f, 2.0f, 1.2f);

        std::mt19937 random (c.room + 1);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> in (std::size_t (c.fs)), out (in.size());
        // The first half is an impulse ringing out in silence and the second half noise, so both
        // sparse and dense signals pass through the lines.
        for (std::size_t n = 0; n < in.size(); ++n)
            in[n] = n == 0 ? 1.0f : n < in.size() / 2 ? 0.0f : noise (random);

        for (std::size_t at = 0, turn = 0; at < in.size(); ++turn)
        {
            // Sizes are taken in rotation: { 13, 5, 130 } gives 13, 5, 130, 13 and so on until one
            // second of input is used up.
            const std::size_t block = std::size_t (c.blocks[turn % c.blocks.size()]);
            const int n = int (std::min (in.size() - at, block));
            // Exactly n samples each way, so a read or write past the block shows under the
            // sanitizer.
            const std::vector<float> piece (in.begin() + std::ptrdiff_t (at), in.begin() + std::ptrdiff_t (at) + n);
            std::vector<float> result (piece.size());
            blocks.processBlock (piece.data(), result.data(), n);
            std::copy (result.begin(), result.end(), out.begin() + std::ptrdiff_t (at));
            at += std::size_t (n);
        }
        for (std::size_t n = 0; n < in.size(); ++n)
        {
            const float y = samples.processSample (in[n]);
            // The check is on bytes, so the sign of a zero counts as well as rounding in the last
            // bit.
            ASSERT_EQ (std::memcmp (&y, &out[n], sizeof y), 0) << "room " << c.room << " at " << c.fs << " Hz, sample " << n;
        }
    }
}

TEST (LateTail, RejectsASetThatDoesNotFit)
{
    LateTail tail;
    tail.setup (48000.0, 100, 100, 10);
    // The set's longest diffuser alone takes 251 samples, while setup left room for 10.
    EXPECT_FALSE (tail.setDelays (makeDelaySet (0, 48000.0, 0)));
    // After the refusal the tail holds no usable set, yet processing must still return finite
    // numbers.
    for (int n = 0; n < 100; ++n)
        EXPECT_TRUE (std::isfinite (tail.processSample (1.0f)));
}

TEST (TailCalibration, MatchesUnitsAndRecordsDecay)
{
    const RoomTailCalibration c = calibrateRoomTail (0);
    RoomModel model;
    model.load (0, 1.0, 0.0);
    // The recorded decay comes from the room model at normal size and neutral brightness, not from
    // a measurement, hence the near-exact comparison.
    EXPECT_DOUBLE_EQ (c.decay1k, model.decayAt (1000.0));
    // The gain that matches the levels is expected within a factor of two of 1, about 6 dB either
    // way.
    EXPECT_GT (c.matchGain, 0.5);
    EXPECT_LT (c.matchGain, 2.0);
    EXPECT_GT (c.energy1k, 0.0);

    // Goes over the stored table, where a zero or non-finite energy would spoil later level
    // calculations.
    for (const auto& room : processTailCalibration())
        EXPECT_TRUE (std::isfinite (room.energy1k) && room.energy1k > 0.0);
}

TEST (TailCalibration, TheBuiltTableIsExactlyWhatTheUnitsMeasure)
{
    // The engine reads the numbers the build measured; they must be the code's, bit for bit,
    // or the build ran other code than the engine's.
    const TailCalibration measured = buildTailCalibration();
    const TailCalibration& built = processTailCalibration();
    for (std::size_t r = 0; r < measured.size(); ++r)
    {
        // Fields are compared one by one, so padding bytes in the struct cannot cause a false
        // mismatch.
        EXPECT_EQ (std::memcmp (&measured[r].energy1k, &built[r].energy1k, sizeof (double)), 0) << "room " << r;
        EXPECT_EQ (std::memcmp (&measured[r].matchGain, &built[r].matchGain, sizeof (double)), 0) << "room " << r;
        EXPECT_EQ (std::memcmp (&measured[r].decay1k, &built[r].decay1k, sizeof (double)), 0) << "room " << r;
    }
}
