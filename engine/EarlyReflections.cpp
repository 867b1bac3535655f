#include "engine/EarlyReflections.h"

#include "engine/FilterDesign.h"
#include "engine/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sennwick::engine
{

namespace
{
    // A segment's length (32 samples) of a unit's sum, held in registers while the unit's taps
    // add into it one after another.
    struct UnitRun
    {
        static constexpr int length = 32;
        std::array<Float4, 8> sum {};

        void addScaled (const float* src, float gain) noexcept
        {
            const Float4 g = gain;
#pragma GCC unroll 8
            for (std::size_t j = 0; j < sum.size(); ++j)
                sum[j] += load4 (src + 4 * j) * g;
        }

        // The gain of sample 8 m + k is (gain + 8 m x slope) + k x slope: a ramp's gain formed
        // a run of eight at a time from its start.
        void addRamped (const float* src, float gain, float slope) noexcept
        {
            const Float4 s = slope;
            const Float4 ramp0 = Float4 ([] (auto k) { return float (k); }) * s;
            const Float4 ramp1 = Float4 ([] (auto k) { return float (k + 4); }) * s;
            const Float4 runStarts = gain + Float4 ([] (auto m) { return float (8 * m); }) * s; // the four at once
#pragma GCC unroll 4
            for (std::size_t j = 0; j < sum.size(); j += 2)
            {
                const Float4 g = runStarts[j / 2];
                sum[j] += load4 (src + 4 * j) * (g + ramp0);
                sum[j + 1] += load4 (src + 4 * j + 4) * (g + ramp1);
            }
        }

        // A gain for each sample, the first count of them.
        void addWeighted (const float* src, const float* gains) noexcept
        {
#pragma GCC unroll 8
            for (std::size_t j = 0; j < sum.size(); ++j)
                sum[j] += load4 (src + 4 * j) * load4 (gains + 4 * j);
        }

        void store (float* out) const noexcept
        {
#pragma GCC unroll 8
            for (std::size_t j = 0; j < sum.size(); ++j)
                store4 (sum[j], out + 4 * j);
        }

        /** The first count samples only. */
        void store (float* out, int count) const noexcept
        {
            float all[length];
            store (all);
            std::copy_n (all, count, out);
        }
    };
} // namespace

EarlyReflections::EarlyReflections()
{
    // Sized to one sample until prepare() so that nothing can read outside a buffer.
    prepare (48000.0, 1, 1);
}

void EarlyReflections::prepare (double newSampleRate, int newMaxTapDelay, int newBlock)
{
    sampleRate = newSampleRate;
    lowCorner = shelfCorner (300.0, sampleRate);
    highCorner = shelfCorner (3000.0, sampleRate);
    absorptionCutoff = airCutoff (std::min (0.49 * sampleRate, 8000.0), sampleRate);
    maxTapDelay = std::max (newMaxTapDelay, 1);
    block = std::max (newBlock, 1);
    lineLength = maxTapDelay + block + 4;

    // Behind each line its first block of samples again, so that no read of a block wraps, and
    // a segment's length more: a segment that a block boundary cuts short is read whole.
    for (auto& line : inputLines)
        line.assign (std::size_t (lineLength + block + segmentLength), 0.0f);
    // Whole quads: the units are filtered four samples at a time.
    for (auto& buffer : unitBuffers)
        buffer.assign (std::size_t ((block + 3) & ~3), 0.0f);

    reset();
}

void EarlyReflections::setHighRate (bool highRate) noexcept
{
    for (auto& unit : units)
    {
        unit.lowShelf.interpolate = highRate;
        unit.highShelf.interpolate = highRate;
        unit.absorption.interpolate = highRate;
    }
}

void EarlyReflections::reset() noexcept
{
    for (auto& line : inputLines)
        std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;

    for (auto& unit : units)
    {
        unit.lowShelf.clear();
        unit.highShelf.clear();
        unit.absorption.clear();
        unit.diffused = {};
    }

    count = 0;
    crossfadeLength = 0;
    crossfadePhase = 0;
    fadeReadsEveryTapTwice = false;
    groupTapsByUnit();
}

void EarlyReflections::designUnits (const ReflectionList& list, int rampLength) noexcept
{
    // The list's own designs serve when they were made at this renderer's corners.
    const bool designedHere = list.designed && list.corners == UnitCorners { lowCorner, highCorner, absorptionCutoff };
    for (std::size_t u = 0; u < units.size(); ++u)
    {
        const UnitShaping& shaping = list.units[u];
        Unit& unit = units[u];

        BiquadCoeffs low, high;
        OnePoleCoeffs absorption;
        if (designedHere)
        {
            low = list.filters[u].lowShelf;
            high = list.filters[u].highShelf;
            absorption = list.filters[u].absorption;
        }
        else
        {
            designShelf (low, lowCorner, shaping.lowShelfDb, true);
            designShelf (high, highCorner, shaping.highShelfDb, false);
            designAirLowpass (absorption, absorptionCutoff, shaping.lossDb);
        }

        const auto apply = [rampLength] (auto& section, const auto& coeffs)
        {
            if (rampLength > 0 && ! (section.coefficients() == coeffs))
                section.rampTo (coeffs, rampLength);
            else
                section.set (coeffs);
        };

        apply (unit.lowShelf, low);
        apply (unit.highShelf, high);
        apply (unit.absorption, absorption);
    }
}

void EarlyReflections::updateFilters (const ReflectionList& list, int rampLength, bool roomOrArrayChanged) noexcept
{
    const int L = std::max (segmentLength, (rampLength / segmentLength) * segmentLength);
    designUnits (list, L);

    // Merge the settled taps with the list in key order, keeping at most 640. While only the
    // source moves the list holds the same keys as the taps: each tap takes its entry in place.
    const int listCount = std::clamp (list.count, 0, ReflectionList::maxTaps);
    bool sameKeys = listCount == count;
    for (int k = 0; k < count && sameKeys; ++k)
        sameKeys = taps[std::size_t (k)].key == list.taps[std::size_t (k)].key;
    // The last crossfade's reads serve again, at the new delays, when every tap is heard
    // before and after and keeps its unit, as before.
    bool sameReads = sameKeys && fadeReadsEveryTapTwice && fadeReadsTaps == count;
    if (sameKeys)
    {
        for (int k = 0; k < count; ++k)
        {
            const ReflectionTap& e = list.taps[std::size_t (k)];
            Tap& t = taps[std::size_t (k)];
            const auto unit = std::uint8_t (std::min<int> (e.unit, ReflectionList::unitCount - 1));
            sameReads &= (unit == t.unit) & (t.fromGain != 0.0f) & (e.gain != 0.0f);
            t.toDelay = std::clamp (e.delay, 1, maxTapDelay);
            t.toGain = e.gain;
            t.unit = unit;
            t.channel = std::uint8_t (std::min<int> (t.channel, 1));
            if (! roomOrArrayChanged)
                t.correlation = correlationAt (std::abs (t.toDelay - t.fromDelay));
        }
    }
    int i = 0, j = 0, built = 0;
    while (! sameKeys && (i < count || j < listCount) && built < ReflectionList::maxTaps)
    {
        Tap t;
        const bool takeTap = j >= listCount || (i < count && taps[std::size_t (i)].key < list.taps[std::size_t (j)].key);
        const bool takeBoth = i < count && j < listCount && taps[std::size_t (i)].key == list.taps[std::size_t (j)].key;

        if (takeBoth)
        {
            const ReflectionTap& e = list.taps[std::size_t (j++)];
            t = taps[std::size_t (i++)];
            t.toDelay = std::clamp (e.delay, 1, maxTapDelay);
            t.toGain = e.gain;
            t.unit = e.unit;
        }
        else if (takeTap)
        {
            t = taps[std::size_t (i++)]; // gone: fade out where it is
            t.toGain = 0.0f;
            t.toDelay = t.fromDelay;
        }
        else
        {
            const ReflectionTap& e = list.taps[std::size_t (j++)]; // new: fade in
            t.key = e.key;
            t.unit = e.unit;
            t.channel = e.channel;
            t.fromDelay = t.toDelay = std::clamp (e.delay, 1, maxTapDelay);
            t.fromGain = 0.0f;
            t.toGain = e.gain;
            t.correlation = 1.0f;
        }

        t.unit = std::uint8_t (std::min<int> (t.unit, ReflectionList::unitCount - 1));
        t.channel = std::uint8_t (std::min<int> (t.channel, 1));
        rebuild[std::size_t (built++)] = t;
    }

    if (! sameKeys)
    {
        std::copy (rebuild.begin(), rebuild.begin() + built, taps.begin());
        count = built;
    }

    if (! roomOrArrayChanged)
    {
        // A reflection that moved by a sample or two under a new key glides as one tap.
        bool paired = false;
        for (int m = 0; m < count && ! sameKeys; ++m)
        {
            Tap& in = taps[std::size_t (m)];
            if (! (in.fromGain == 0.0f && in.toGain != 0.0f))
                continue;

            for (int h = 0; h < count; ++h)
            {
                Tap& out = taps[std::size_t (h)];
                if (out.toGain == 0.0f && out.fromGain != 0.0f && out.channel == in.channel && out.unit == in.unit
                    && std::abs (out.fromDelay - in.toDelay) <= 2)
                {
                    out.key = in.key;
                    out.toDelay = in.toDelay;
                    out.toGain = in.toGain;
                    in.toGain = 0.0f;
                    paired = true;
                    break;
                }
            }
        }

        if (paired)
        {
            const auto end = std::remove_if (taps.begin(), taps.begin() + count,
                                             [] (const Tap& t) { return t.fromGain == 0.0f && t.toGain == 0.0f; });
            count = int (end - taps.begin());
            std::sort (taps.begin(), taps.begin() + count, [] (const Tap& a, const Tap& b) { return a.key < b.key; });
        }
    }

    for (int k = 0; k < count && ! (sameKeys && ! roomOrArrayChanged); ++k) // the in-place update set them
    {
        Tap& t = taps[std::size_t (k)];
        const int d = std::abs (t.toDelay - t.fromDelay);
        if (roomOrArrayChanged)
            t.correlation = (d == 0 && t.fromGain != 0.0f && t.toGain != 0.0f) ? 1.0f : 0.0f;
        else
            t.correlation = correlationAt (d);
    }

    crossfadeLength = L;
    crossfadePhase = 0;
    if (sameReads)
        for (int k = 0; k < count; ++k)
        {
            const Tap& t = taps[std::size_t (k)];
            const auto r = std::size_t (fadeReadOfTap[std::size_t (k)]);
            fadeReads[r].delay = t.fromDelay;
            fadeReads[r + 1].delay = t.toDelay;
        }
    else
        groupFadeReads();
    crossfadeSegment();
}

namespace
{
    // What the read weights at one crossfade position need of the position alone.
    struct FadePosition
    {
        double p = 0.0, q = 0.0, qq = 0.0, pp = 0.0, sine = 0.0, cosine = 0.0;

        FadePosition() = default;

        // The sine and cosine serve the taps that fade in or out alone.
        FadePosition (double at, bool withSineAndCosine) noexcept
            : p (at), q (1.0 - at), qq ((1.0 - at) * (1.0 - at)), pp (at * at)
        {
            if (withSineAndCosine)
            {
                sine = std::sin (at * std::numbers::pi / 2.0);
                cosine = std::cos (at * std::numbers::pi / 2.0);
            }
        }
    };

    // Two taps as lanes: their gains before (A) and after (B) and their reads' correlation.
    struct TapLanes
    {
        Double2 A, B, r;
    };

    // The pair (read weight at fromDelay, read weight at toDelay) of each lane at a position, for
    // taps heard before and after with their reads apart: the expected power is kept on the
    // blend (1-p) A^2 + p B^2 for signals of correlation r.
    [[gnu::always_inline]] inline void powerWeightsAt (const FadePosition& at, const TapLanes& t, Double2& wFrom,
                                                       Double2& wTo) noexcept
    {
        const Double2 p = at.p, q = at.q;
        const Double2 P = at.qq * t.A * t.A + at.pp * t.B * t.B + 2.0 * t.r * q * p * t.A * t.B;
        Double2 s = std::experimental::sqrt ((q * t.A * t.A + p * t.B * t.B) / P);
        std::experimental::where (! (P > 1e-30), s) = 0.0;
        wFrom = q * t.A * s;
        wTo = p * t.B * s;
    }

    // Both reads at one delay: the same signal, a plain gain glide.
    [[gnu::always_inline]] inline void glideWeightsAt (const FadePosition& at, const TapLanes& t, Double2& wFrom,
                                                       Double2& wTo) noexcept
    {
        wFrom = at.q * t.A;
        wTo = at.p * t.B;
    }

    // A tap that fades in (A = 0) or out (B = 0).
    [[gnu::always_inline]] inline void fadeWeightsAt (const FadePosition& at, const TapLanes& t, Double2& wFrom,
                                                      Double2& wTo) noexcept
    {
        const auto fadesIn = t.A == 0.0;
        wFrom = t.A * at.cosine;
        wTo = 0.0;
        std::experimental::where (fadesIn, wFrom) = 0.0;
        std::experimental::where (fadesIn, wTo) = t.B * at.sine;
    }
} // namespace

void EarlyReflections::classifyFade() noexcept
{
    // Each tap's rule stays for the whole crossfade: the taps' terms are laid out rule by rule,
    // each rule's run padded to whole pairs with silent lanes (A = B = 0 give weights of 0).
    std::array<std::uint8_t, ReflectionList::maxTaps> rules;
    std::array<int, FadeTerms::ruleCount> counts {};
    for (int k = 0; k < count; ++k)
    {
        const Tap& t = taps[std::size_t (k)];
        const auto rule = t.fromGain == 0.0f || t.toGain == 0.0f ? FadeTerms::fades
                          : t.fromDelay == t.toDelay             ? FadeTerms::glides
                                                                  : FadeTerms::keepsPower;
        rules[std::size_t (k)] = std::uint8_t (rule);
        ++counts[rule];
    }
    std::array<int, FadeTerms::ruleCount> at {};
    int end = 0;
    for (std::size_t r = 0; r < FadeTerms::ruleCount; ++r)
    {
        fadeTerms.ruleStart[r] = at[r] = end;
        end += (counts[r] + 1) & ~1;
        if (counts[r] % 2 != 0)
        {
            const auto pad = std::size_t (end - 1);
            fadeTerms.tap[pad] = -1;
            fadeTerms.A[pad] = fadeTerms.B[pad] = fadeTerms.r[pad] = 0.0;
        }
    }
    fadeTerms.ruleStart[FadeTerms::ruleCount] = end;
    for (int k = 0; k < count; ++k)
    {
        const Tap& t = taps[std::size_t (k)];
        const auto i = std::size_t (at[rules[std::size_t (k)]]++);
        fadeTerms.tap[i] = std::int16_t (k);
        fadeTerms.slotOfTap[std::size_t (k)] = std::int16_t (i);
        fadeTerms.A[i] = t.fromGain;
        fadeTerms.B[i] = t.toGain;
        fadeTerms.r[i] = t.correlation;

        // The tap's reads take their weights and steps from its slot.
        auto r = std::size_t (fadeReadOfTap[std::size_t (k)]);
        if (t.fromGain != 0.0f)
        {
            fadeReads[r].weight = &fadeTerms.weightFrom[i];
            fadeReads[r++].slope = &fadeTerms.stepFrom[i];
        }
        if (t.toGain != 0.0f)
        {
            fadeReads[r].weight = &fadeTerms.weightTo[i];
            fadeReads[r].slope = &fadeTerms.stepTo[i];
        }
    }
}

void EarlyReflections::crossfadeSegment() noexcept
{
    // A segment starts where the previous one of the same crossfade ended: its start pair is
    // that segment's end pair (the same position, so the same numbers). Two taps of a rule at a
    // time, from their terms laid out side by side when the crossfade starts.
    const double a = crossfadePhase;
    const bool continues = crossfadePhase > 0;
    if (! continues)
        classifyFade();
    const bool anyFades = fadeTerms.ruleStart[FadeTerms::fades] != fadeTerms.ruleStart[FadeTerms::fades + 1];
    // A continuing segment takes its start weights from the last one's end.
    FadePosition start;
    if (! continues)
        start = FadePosition (0.5 - 0.5 * std::cos (std::numbers::pi * a / crossfadeLength), anyFades);
    const FadePosition end (0.5 - 0.5 * std::cos (std::numbers::pi * (a + segmentLength) / crossfadeLength), anyFades);

    const auto load2 = [] (const double* p) { return Double2 (p, std::experimental::element_aligned); };
    const auto pairs = [&] (std::size_t rule, auto weightsAt)
    {
        for (int k = fadeTerms.ruleStart[rule]; k < fadeTerms.ruleStart[rule + 1]; k += 2)
        {
            const auto i = std::size_t (k);
            const TapLanes t { load2 (&fadeTerms.A[i]), load2 (&fadeTerms.B[i]), load2 (&fadeTerms.r[i]) };

            Double2 fromStart, toStart, fromEnd, toEnd;
            if (continues)
            {
                fromStart = load2 (&fadeTerms.endFrom[i]);
                toStart = load2 (&fadeTerms.endTo[i]);
            }
            else
                weightsAt (start, t, fromStart, toStart);
            weightsAt (end, t, fromEnd, toEnd);
            fromEnd.copy_to (&fadeTerms.endFrom[i], std::experimental::element_aligned);
            toEnd.copy_to (&fadeTerms.endTo[i], std::experimental::element_aligned);
            const Double2 stepFrom = (fromEnd - fromStart) / double (segmentLength);
            const Double2 stepTo = (toEnd - toStart) / double (segmentLength);

            // Both lanes as floats side by side, into the slots the reads take them from.
            const auto store = [i] (const Double2& v, FadeTerms::FloatColumn& column)
            {
                using RawDouble2 = double __attribute__ ((vector_size (16)));
                using RawFloat2 = float __attribute__ ((vector_size (8)));
                const RawFloat2 f = __builtin_convertvector (static_cast<RawDouble2> (v), RawFloat2);
                std::memcpy (&column[i], &f, sizeof (f));
            };
            store (fromStart, fadeTerms.weightFrom);
            store (toStart, fadeTerms.weightTo);
            store (stepFrom, fadeTerms.stepFrom);
            store (stepTo, fadeTerms.stepTo);
        }
    };
    pairs (FadeTerms::keepsPower, [] (auto&... args) { powerWeightsAt (args...); });
    pairs (FadeTerms::glides, [] (auto&... args) { glideWeightsAt (args...); });
    pairs (FadeTerms::fades, [] (auto&... args) { fadeWeightsAt (args...); });
}

void EarlyReflections::compactTaps() noexcept
{
    int kept = 0;
    std::array<int, ReflectionList::unitCount + 1> at {};
    for (int k = 0; k < count; ++k)
    {
        Tap& t = taps[std::size_t (k)];
        if (t.toGain == 0.0f)
            continue;
        t.fromDelay = t.toDelay;
        t.fromGain = t.toGain;
        t.weightFrom = t.toGain;
        t.weightTo = t.stepFrom = t.stepTo = 0.0f;
        ++at[std::size_t (t.unit) + 1];
        if (kept != k) // taps move only behind a dropped one
            taps[std::size_t (kept)] = t;
        ++kept;
    }
    fadeReadsEveryTapTwice = fadeReadsEveryTapTwice && kept == count;
    count = kept;
    crossfadeLength = crossfadePhase = 0;
    // The units' counts now; their reads only when settled taps are rendered (with a source
    // that keeps moving the next crossfade starts first).
    for (std::size_t u = 1; u < at.size(); ++u)
        at[u] += at[u - 1];
    unitTapStart = at;
    settledReadsStale = true;
}

void EarlyReflections::groupTapsByUnit() noexcept
{
    // What settled taps read, unit by unit. Each unit's taps keep their order: a unit's sum
    // takes them in the order of the taps.
    std::array<int, ReflectionList::unitCount + 1> at {};
    for (int k = 0; k < count; ++k)
        ++at[std::size_t (taps[std::size_t (k)].unit) + 1];
    for (std::size_t u = 1; u < at.size(); ++u)
        at[u] += at[u - 1];
    unitTapStart = at;
    for (int k = 0; k < count; ++k)
    {
        const Tap& t = taps[std::size_t (k)];
        settledReads[std::size_t (at[t.unit]++)] = { t.fromDelay, t.weightFrom, t.channel };
    }
    settledReadsStale = false;
}

void EarlyReflections::groupFadeReads() noexcept
{
    // What a crossfade reads, unit by unit in the order of the taps: each tap at fromDelay, then
    // at toDelay, but not where that read stays silent throughout (the old read of a new tap,
    // the new one of a gone tap): it would only add zeros.
    std::array<int, ReflectionList::unitCount + 1> at {};
    for (int k = 0; k < count; ++k)
    {
        const Tap& t = taps[std::size_t (k)];
        at[std::size_t (t.unit) + 1] += (t.fromGain != 0.0f ? 1 : 0) + (t.toGain != 0.0f ? 1 : 0);
    }
    for (std::size_t u = 1; u < at.size(); ++u)
        at[u] += at[u - 1];
    fadeReadStart = at;
    fadeReadsEveryTapTwice = true;
    fadeReadsTaps = count;
    for (int k = 0; k < count; ++k)
    {
        const Tap& t = taps[std::size_t (k)];
        int& r = at[t.unit];
        fadeReadOfTap[std::size_t (k)] = std::int16_t (r);
        fadeReadsEveryTapTwice = fadeReadsEveryTapTwice && t.fromGain != 0.0f && t.toGain != 0.0f;
        const float* const line = inputLines[t.channel].data();
        // The weights and steps are those of the tap's slot, set when the crossfade's terms are
        // laid out.
        if (t.fromGain != 0.0f)
            fadeReads[std::size_t (r++)] = { line, nullptr, nullptr, t.fromDelay };
        if (t.toGain != 0.0f)
            fadeReads[std::size_t (r++)] = { line, nullptr, nullptr, t.toDelay };
    }
}

EarlyReflections::Tap EarlyReflections::tap (int i) const noexcept
{
    Tap t = taps[std::size_t (i)];
    if (isCrossfading())
    {
        const auto slot = std::size_t (fadeTerms.slotOfTap[std::size_t (i)]);
        t.weightFrom = fadeTerms.weightFrom[slot];
        t.weightTo = fadeTerms.weightTo[slot];
        t.stepFrom = fadeTerms.stepFrom[slot];
        t.stepTo = fadeTerms.stepTo[slot];
    }
    return t;
}

void EarlyReflections::loadTaps (const ReflectionList& list) noexcept
{
    count = 0;
    updateFilters (list, segmentLength, true);
    for (int k = 0; k < count; ++k)
        taps[std::size_t (k)].fromGain = taps[std::size_t (k)].toGain;
    compactTaps();
    designUnits (list, 0);
}

void EarlyReflections::renderSettled (int w0, int offset, int samples) noexcept
{
    // Unit by unit, a segment's length at a time with the sum in registers (the last run may be
    // shorter). The lines' repeat and slack let every run be read whole.
    if (settledReadsStale)
        groupTapsByUnit();
    const float* const lines[2] { inputLines[0].data(), inputLines[1].data() };
    for (std::size_t u = 0; u < unitBuffers.size(); ++u)
    {
        float* const out = unitBuffers[u].data() + offset;
        const int first = unitTapStart[u], last = unitTapStart[u + 1];
        for (int done = 0; done < samples; done += UnitRun::length)
        {
            // Positions from the line's start on read the repeat behind its end.
            const int w = w0 + offset + done;
            UnitRun run;
            for (int j = first; j < last; ++j)
            {
                const SettledRead& r = settledReads[std::size_t (j)];
                int p = w - r.delay;
                p += p < 0 ? lineLength : 0;
                run.addScaled (lines[r.channel] + p, r.gain);
            }
            if (done + UnitRun::length <= samples)
                run.store (out + done);
            else
                run.store (out + done, samples - done);
        }
    }
}

namespace
{
    // A ramped read of count samples (the rest of the run's samples get no gain) that the line's
    // end splits into runs at split: each run forms its gains a run of eight at a time from its
    // own start, then one sample at a time, and the second run starts from gain + split x slope.
    // Rare: out of the loop that keeps the sums in registers.
    [[gnu::noinline]] UnitRun addSplitRamp (UnitRun sums, const float* src, float gain, float slope, int count,
                                            int split) noexcept
    {
        alignas (16) float gains[UnitRun::length] {};
        const auto run = [slope, &gains] (int from, int length, float start)
        {
            int i = 0;
            for (; i + 8 <= length; i += 8)
            {
                const float g = start + float (i) * slope;
                for (int k = 0; k < 8; ++k)
                    gains[from + i + k] = g + float (k) * slope;
            }
            for (; i < length; ++i)
                gains[from + i] = start + float (i) * slope;
        };
        run (0, split, gain);
        if (split < count)
            run (split, count - split, gain + float (split) * slope);
        sums.addWeighted (src, gains);
        return sums;
    }
} // namespace

void EarlyReflections::fadeUnits (int w, int offset, int len) noexcept
{
    // Unit by unit, a segment's sum in registers while the unit's reads add into it, each read's
    // samples after the earlier reads' in tap order. A read of a whole segment that does not
    // reach the line's end takes its gains a run of eight at a time; a shorter one, or one the
    // line's end splits, has its gains spelled out first. The lines' repeat and slack let every
    // read take a whole segment of samples.
    const bool whole = len == segmentLength;
    for (std::size_t u = 0; u < unitBuffers.size(); ++u)
    {
        UnitRun run;
        const FadeRead* r = fadeReads.data() + fadeReadStart[u];
        const FadeRead* const end = fadeReads.data() + fadeReadStart[u + 1];
        float* const out = unitBuffers[u].data() + offset;
        if (whole)
        {
            // Nearly always: the loop holds nothing else.
            for (; r != end; ++r)
            {
                int p = w - r->delay;
                p += p < 0 ? lineLength : 0;
                p -= p >= lineLength ? lineLength : 0;
                if (p <= lineLength - segmentLength) [[likely]]
                    run.addRamped (r->line + p, *r->weight, *r->slope);
                else
                    run = addSplitRamp (run, r->line + p, *r->weight, *r->slope, len, lineLength - p);
            }
            run.store (out);
            continue;
        }
        for (; r != end; ++r)
        {
            int p = w - r->delay;
            p += p < 0 ? lineLength : 0;
            p -= p >= lineLength ? lineLength : 0;
            run = addSplitRamp (run, r->line + p, *r->weight, *r->slope, len, std::min (len, lineLength - p));
        }
        run.store (out, len);
    }
}

void EarlyReflections::process (const float* inL, const float* inR, int channels, float* wetL, float* wetR, int n) noexcept
{
    n = std::min (n, block);
    if (n <= 0)
        return;

    const int w0 = writeIndex;
    const float* inputs[2] = { inL, inR };
    for (int c = 0; c < std::min (channels, 2); ++c)
    {
        if (inputs[c] == nullptr)
            continue;
        // As runs: up to the line's end, then from its start; what lands in the first block's
        // slots is repeated behind the end.
        float* const line = inputLines[std::size_t (c)].data();
        const float* const in = inputs[c];
        const int first = std::min (n, lineLength - w0);
        std::copy_n (in, first, line + w0);
        std::copy_n (in + first, n - first, line);
        if (w0 < block)
            std::copy_n (in, std::min (first, block - w0), line + lineLength + w0);
        if (first < n)
            std::copy_n (in + first, std::min (n - first, block), line + lineLength);
    }
    writeIndex = (w0 + n) % lineLength;

    // Every unit's buffer is stored whole below, segment by segment or run by run.
    int offset = 0;
    while (crossfadeLength > 0 && offset < n)
    {
        const int toBoundary = segmentLength - crossfadePhase % segmentLength;
        const int len = std::min (toBoundary, n - offset);

        fadeUnits (w0 + offset, offset, len);
        // A segment that ends here gets its next weights from crossfadeSegment or
        // compactTaps; one that a block boundary splits goes on from where it is.
        if (len < toBoundary)
            for (int i = 0; i < fadeTerms.ruleStart[FadeTerms::ruleCount]; ++i)
            {
                const auto at = std::size_t (i);
                fadeTerms.weightFrom[at] += float (len) * fadeTerms.stepFrom[at];
                fadeTerms.weightTo[at] += float (len) * fadeTerms.stepTo[at];
            }

        offset += len;
        crossfadePhase += len;

        if (crossfadePhase >= crossfadeLength)
            compactTaps();
        else if (crossfadePhase % segmentLength == 0)
            crossfadeSegment();
    }

    if (offset < n)
        renderSettled (w0, offset, n - offset);

    filterUnits (wetL, wetR, n);
}

// The units' lanes: the first- and second-order units of both microphones (0, 1, 3, 4) in the
// first group, the third-order units (2, 5) in the second, so that in a room that stops at the
// second order the second group has no ramps to step.
constexpr std::array<int, 8> kLaneUnits { 0, 1, 3, 4, 2, 5, -1, -1 };
constexpr std::array<std::size_t, ReflectionList::unitCount> kUnitLanes { 0, 1, 4, 2, 3, 5 };

/** One group of four units in lanes: their sections' coefficients in section order (low
    shelf b0 b1 b2 a1 a2, high shelf likewise, the absorption's b and a), the plain ramps'
    steps and targets, and the states. */
struct EarlyReflections::UnitGroup
{
    static constexpr std::size_t coefficientCount = 12;
    std::array<Float4, coefficientCount> c, step, target;
    Float4 lowS1, lowS2, highS1, highS2, pole, diffused0, diffused1;
    // Lanes of each section (low, high, absorption) whose coefficients step, or take their
    // targets, in the current sample; the step of each coefficient under these masks (-0 in
    // the lanes that do not step: x + -0 is x for every x, signed zeros included).
    std::array<Float4::mask_type, 3> stepping, finishing;
    std::array<Float4, coefficientCount> runStep;
    bool anyStepping = false, anyFinishing = false;

    static constexpr std::size_t sectionOf (std::size_t k) noexcept { return k < 5 ? 0 : k < 10 ? 1 : 2; }

    void setMasks (const std::array<bool, 4> (&steps)[3], const std::array<bool, 4> (&ends)[3]) noexcept
    {
        anyStepping = anyFinishing = false;
        for (std::size_t s = 0; s < 3; ++s)
        {
            stepping[s].copy_from (steps[s].data(), std::experimental::element_aligned);
            finishing[s].copy_from (ends[s].data(), std::experimental::element_aligned);
            anyStepping = anyStepping || std::experimental::any_of (stepping[s]);
            anyFinishing = anyFinishing || std::experimental::any_of (finishing[s]);
        }
        for (std::size_t k = 0; k < coefficientCount; ++k)
        {
            runStep[k] = -0.0f;
            std::experimental::where (stepping[sectionOf (k)], runStep[k]) = step[k];
        }
    }

    /** How a sample's coefficients move before it is filtered: not at all, as stepRamps, or
        (while no lane finishes) by their run steps alone, which leave the lanes that do not
        step unchanged, so that no test is needed. */
    enum class Steps { none, masked, plain };

    /** One sample of the four units, the coefficients first taking their ramp step. */
    template <Steps steps>
    [[gnu::always_inline]] void process (Float4& x, const Float4& diffusion) noexcept
    {
        if constexpr (steps == Steps::masked)
        {
            if (anyStepping || anyFinishing)
                stepRamps();
        }
        else if constexpr (steps == Steps::plain)
        {
#pragma GCC unroll 12
            for (std::size_t k = 0; k < coefficientCount; ++k)
                c[k] += runStep[k];
        }
        const Float4 y = c[0] * x + lowS1;
        lowS1 = c[1] * x - c[3] * y + lowS2;
        lowS2 = c[2] * x - c[4] * y;
        const Float4 z = c[5] * y + highS1;
        highS1 = c[6] * y - c[8] * z + highS2;
        highS2 = c[7] * y - c[9] * z;
        x = c[10] * z + c[11] * pole;
        pole = x;

        const Float4 v0 = x + diffusion * diffused0;
        x = diffused0 - diffusion * v0;
        diffused0 = v0;
        const Float4 v1 = x + diffusion * diffused1;
        x = diffused1 - diffusion * v1;
        diffused1 = v1;
    }

    void stepRamps() noexcept
    {
#pragma GCC unroll 12
        for (std::size_t k = 0; k < coefficientCount; ++k)
            c[k] += runStep[k];
        if (anyFinishing)
            for (std::size_t k = 0; k < coefficientCount; ++k)
                std::experimental::where (finishing[sectionOf (k)], c[k]) = target[k];
    }
};

/** Where the plain ramps of the units' sections stand, lane by lane (kLaneUnits; the two
    last lanes are silent). A section at its last ramp sample takes its target; before that it
    steps. The masks of the groups hold until the next section reaches its last sample. */
struct EarlyReflections::LaneRamps
{
    std::array<std::array<int, 8>, 3> left {}; // [section][lane]
    int masksHold = 0;

    bool running() const noexcept
    {
        if (masksHold > 0)
            return true;
        for (const auto& section : left)
            for (const int c : section)
                if (c > 0)
                    return true;
        return false;
    }

    /** The counts the sections keep: the samples of the current masks not yet run are
        still ahead of the lanes they move. */
    int remaining (const std::array<UnitGroup, 2>& groups, std::size_t section, std::size_t lane) const noexcept
    {
        const UnitGroup& G = groups[lane / 4];
        const bool moving = masksHold > 0 && (G.stepping[section][lane % 4] || G.finishing[section][lane % 4]);
        return left[section][lane] + (moving ? masksHold : 0);
    }

    /** Before each ramp sample: sets the groups' masks when the last ones ran out. The
        groups then step their coefficients as they process the sample. */
    void nextSample (std::array<UnitGroup, 2>& groups) noexcept
    {
        if (masksHold == 0)
            setMasks (groups);
        --masksHold;
    }

    void setMasks (std::array<UnitGroup, 2>& groups) noexcept
    {
        {
            bool anyLast = false;
            int run = 1 << 30;
            for (const auto& section : left)
                for (const int c : section)
                    if (c > 0)
                    {
                        anyLast = anyLast || c == 1;
                        run = std::min (run, c - 1);
                    }
            masksHold = anyLast ? 1 : run;

            for (std::size_t g = 0; g < 2; ++g)
            {
                std::array<bool, 4> steps[3], ends[3];
                for (std::size_t s = 0; s < 3; ++s)
                    for (std::size_t l = 0; l < 4; ++l)
                    {
                        const int c = left[s][4 * g + l];
                        steps[s][l] = c > 1;
                        ends[s][l] = c == 1;
                    }
                groups[g].setMasks (steps, ends);
            }
            for (auto& section : left)
                for (int& c : section)
                    c = std::max (c - masksHold, 0);
        }
    }
};

namespace
{
    // One field of the units of a group, by lane (0 for the silent lanes).
    template <typename Units, typename Get>
    Float4 lanes (const Units& units, std::size_t group, Get get) noexcept
    {
        float values[4] {};
        for (std::size_t lane = 0; lane < 4; ++lane)
            if (const int u = kLaneUnits[4 * group + lane]; u >= 0)
                values[lane] = float (get (units[std::size_t (u)]));
        return load4 (values);
    }

    template <typename Units, typename Groups>
    void loadCoefficients (const Units& units, Groups& groups, bool withRamps) noexcept
    {
        for (std::size_t g = 0; g < 2; ++g)
        {
            auto& G = groups[g];
            for (std::size_t k = 0; k < 5; ++k)
            {
                G.c[k] = lanes (units, g, [k] (const auto& u) { return u.lowShelf.coeffs[k]; });
                G.c[5 + k] = lanes (units, g, [k] (const auto& u) { return u.highShelf.coeffs[k]; });
                if (! withRamps)
                    continue;
                G.step[k] = lanes (units, g, [k] (const auto& u) { return u.lowShelf.steps[k]; });
                G.step[5 + k] = lanes (units, g, [k] (const auto& u) { return u.highShelf.steps[k]; });
                G.target[k] = lanes (units, g, [k] (const auto& u) { return u.lowShelf.targets[k]; });
                G.target[5 + k] = lanes (units, g, [k] (const auto& u) { return u.highShelf.targets[k]; });
            }
            G.c[10] = lanes (units, g, [] (const auto& u) { return u.absorption.b(); });
            G.c[11] = lanes (units, g, [] (const auto& u) { return u.absorption.a(); });
            if (! withRamps)
                continue;
            G.step[10] = lanes (units, g, [] (const auto& u) { return u.absorption.steps[RampedOnePole::inputGain]; });
            G.step[11] = lanes (units, g, [] (const auto& u) { return u.absorption.steps[RampedOnePole::pole]; });
            G.target[10] = lanes (units, g, [] (const auto& u) { return u.absorption.targets[RampedOnePole::inputGain]; });
            G.target[11] = lanes (units, g, [] (const auto& u) { return u.absorption.targets[RampedOnePole::pole]; });
        }
    }
} // namespace

bool EarlyReflections::unitsRamp() const noexcept
{
    for (const auto& unit : units)
        if (unit.lowShelf.count > 0 || unit.highShelf.count > 0 || unit.absorption.count > 0)
            return true;
    return false;
}

bool EarlyReflections::interpolateUnitRamps (std::array<UnitGroup, 2>& groups) noexcept
{
    for (auto& unit : units)
    {
        unit.lowShelf.stepRamp();
        unit.highShelf.stepRamp();
        unit.absorption.stepRamp();
    }
    loadCoefficients (units, groups, false);
    return unitsRamp();
}

bool EarlyReflections::secondGroupIdle (const UnitGroup& group) const noexcept
{
    // Units 2 and 5 (third-order paths) with no taps, no ramp and all their states at zero
    // give zeros for the whole call: rooms that stop at the second order leave them so.
    for (std::size_t lane = 4; lane < 8; ++lane)
        if (const int u = kLaneUnits[lane]; u >= 0)
        {
            const Unit& unit = units[std::size_t (u)];
            const auto& start = isCrossfading() ? fadeReadStart : unitTapStart;
            if (start[std::size_t (u)] != start[std::size_t (u) + 1] || unit.lowShelf.ramping()
                || unit.highShelf.ramping() || unit.absorption.ramping())
                return false;
        }
    const auto zero = [] (const Float4& v) { return std::experimental::all_of (v == 0.0f); };
    return zero (group.lowS1) && zero (group.lowS2) && zero (group.highS1) && zero (group.highS2) && zero (group.pole)
           && zero (group.diffused0) && zero (group.diffused1);
}

template <bool second, bool withSteps>
int EarlyReflections::wholeQuads (std::array<UnitGroup, 2>& groups, LaneRamps& ramps, float* wetL, float* wetR, int from,
                                  int to) noexcept
{
    // The groups' states in locals for the run, four samples of every unit at a time. Exactly
    // the samples of filterUnits: with no ramp running, or (withSteps) while the plain ramps'
    // masks hold for the whole quad, so that every sample steps the same lanes.
    UnitGroup g0 = groups[0], g1 = groups[1];
    const Float4 diffusion = diffusionCoefficient;
    const float* const in0 = unitBuffers[std::size_t (kLaneUnits[0])].data();
    const float* const in1 = unitBuffers[std::size_t (kLaneUnits[1])].data();
    const float* const in2 = unitBuffers[std::size_t (kLaneUnits[2])].data();
    const float* const in3 = unitBuffers[std::size_t (kLaneUnits[3])].data();
    const float* const in4 = unitBuffers[std::size_t (kLaneUnits[4])].data();
    const float* const in5 = unitBuffers[std::size_t (kLaneUnits[5])].data();
    // A quad of a group's four lanes: turned into samples, filtered one sample at a time, and
    // turned back into the lanes' rows.
    const auto quad = [&diffusion] (UnitGroup& g, Float4& r0, Float4& r1, Float4& r2, Float4& r3) __attribute__ ((always_inline))
    {
        transpose4 (r0, r1, r2, r3);
        // While the masks hold for whole quads no lane finishes (a finishing lane holds its
        // masks for one sample).
        constexpr auto steps = withSteps ? UnitGroup::Steps::plain : UnitGroup::Steps::none;
        g.process<steps> (r0, diffusion);
        g.process<steps> (r1, diffusion);
        g.process<steps> (r2, diffusion);
        g.process<steps> (r3, diffusion);
        transpose4 (r0, r1, r2, r3);
    };
    int k = from;
    for (; k < to && (! withSteps || ramps.masksHold >= 4); k += 4)
    {
        if constexpr (withSteps)
            ramps.masksHold -= 4;
        Float4 a0 = load4 (in0 + k), a1 = load4 (in1 + k), a2 = load4 (in2 + k), a3 = load4 (in3 + k);
        quad (g0, a0, a1, a2, a3);
        Float4 sumL = (0.0f + a0) + a1;
        Float4 sumR = (0.0f + a2) + a3;
        if constexpr (second)
        {
            Float4 b0 = load4 (in4 + k), b1 = load4 (in5 + k), b2 = 0.0f, b3 = 0.0f;
            quad (g1, b0, b1, b2, b3);
            sumL += b0;
            sumR += b1;
        }
        store4 (load4 (wetL + k) + sumL, wetL + k);
        store4 (load4 (wetR + k) + sumR, wetR + k);
    }
    groups[0] = g0;
    groups[1] = g1;
    return k;
}

void EarlyReflections::filterUnits (float* wetL, float* wetR, int n) noexcept
{
    // The six units in two groups of four lanes (kLaneUnits; the last two lanes of the second
    // group stay silent, all their coefficients 0). Plain ramps step in the lanes; ramps that
    // interpolate (high rates; setHighRate() sets every section alike) step in the sections
    // themselves, sample by sample, and the lanes take the result.
    bool ramping = unitsRamp();
    const bool interpolating = ramping && units[0].lowShelf.interpolate;

    std::array<UnitGroup, 2> groups {};
    loadCoefficients (units, groups, ramping);
    LaneRamps ramps;
    for (std::size_t g = 0; g < 2; ++g)
    {
        UnitGroup& G = groups[g];
        G.lowS1 = lanes (units, g, [] (const Unit& u) { return u.lowShelf.s1; });
        G.lowS2 = lanes (units, g, [] (const Unit& u) { return u.lowShelf.s2; });
        G.highS1 = lanes (units, g, [] (const Unit& u) { return u.highShelf.s1; });
        G.highS2 = lanes (units, g, [] (const Unit& u) { return u.highShelf.s2; });
        G.pole = lanes (units, g, [] (const Unit& u) { return u.absorption.state; });
        G.diffused0 = lanes (units, g, [] (const Unit& u) { return u.diffused[0]; });
        G.diffused1 = lanes (units, g, [] (const Unit& u) { return u.diffused[1]; });
    }
    for (std::size_t u = 0; u < units.size(); ++u)
    {
        ramps.left[0][kUnitLanes[u]] = units[u].lowShelf.count;
        ramps.left[1][kUnitLanes[u]] = units[u].highShelf.count;
        ramps.left[2][kUnitLanes[u]] = units[u].absorption.count;
    }

    const Float4 diffusion = diffusionCoefficient;
    const bool second = ! secondGroupIdle (groups[1]);
    const int whole = n & ~3;
    for (int k = 0; k < n;)
    {
        if (k < whole && ! ramping)
        {
            // Settled units, whole quads: no ramp to look at between the samples.
            k = second ? wholeQuads<true, false> (groups, ramps, wetL, wetR, k, whole)
                       : wholeQuads<false, false> (groups, ramps, wetL, wetR, k, whole);
            continue;
        }
        if (k < whole && ! interpolating)
        {
            // Plain ramps whose masks hold for whole quads (nextSample would set them here).
            if (ramps.masksHold == 0)
                ramps.setMasks (groups);
            if (ramps.masksHold >= 4)
            {
                k = second ? wholeQuads<true, true> (groups, ramps, wetL, wetR, k, whole)
                           : wholeQuads<false, true> (groups, ramps, wetL, wetR, k, whole);
                ramping = ramps.running();
                continue;
            }
        }

        // A quad sample by sample: a ramp's masks change inside it, ramps interpolate, or the
        // block ends inside it.
        std::array<Float4, 4> a, b;
        for (std::size_t r = 0; r < 4; ++r)
            a[r] = load4 (unitBuffers[std::size_t (kLaneUnits[r])].data() + k);
        transpose4 (a[0], a[1], a[2], a[3]);
        if (second)
        {
            b[0] = load4 (unitBuffers[std::size_t (kLaneUnits[4])].data() + k);
            b[1] = load4 (unitBuffers[std::size_t (kLaneUnits[5])].data() + k);
            b[2] = b[3] = 0.0f;
            transpose4 (b[0], b[1], b[2], b[3]);
        }

        const int valid = std::min (4, n - k);
        for (int j = 0; j < valid; ++j)
        {
            if (ramping && ! interpolating)
            {
                ramps.nextSample (groups);
                groups[0].process<UnitGroup::Steps::masked> (a[std::size_t (j)], diffusion);
                if (second)
                    groups[1].process<UnitGroup::Steps::masked> (b[std::size_t (j)], diffusion);
                ramping = ramps.running();
                continue;
            }
            if (ramping)
                ramping = interpolateUnitRamps (groups);
            groups[0].process<UnitGroup::Steps::none> (a[std::size_t (j)], diffusion);
            if (second)
                groups[1].process<UnitGroup::Steps::none> (b[std::size_t (j)], diffusion);
        }
        transpose4 (a[0], a[1], a[2], a[3]);

        // Units 0-2 to the left, 3-5 to the right, summed in unit order from 0. An idle second
        // group would add zeros, which change no sum: (0 + a) + b is never -0.
        Float4 sumL = (0.0f + a[0]) + a[1];
        Float4 sumR = (0.0f + a[2]) + a[3];
        if (second)
        {
            transpose4 (b[0], b[1], b[2], b[3]);
            sumL += b[0];
            sumR += b[1];
        }
        if (valid == 4)
        {
            store4 (load4 (wetL + k) + sumL, wetL + k);
            store4 (load4 (wetR + k) + sumR, wetR + k);
        }
        else
            for (int j = 0; j < valid; ++j)
            {
                wetL[k + j] += sumL[j];
                wetR[k + j] += sumR[j];
            }
        k += 4;
    }

    // Back into the sections: coefficients, states, and where the plain ramps stand.
    for (std::size_t u = 0; u < units.size(); ++u)
    {
        const std::size_t lane = kUnitLanes[u];
        const UnitGroup& G = groups[lane / 4];
        const std::size_t l = lane % 4;
        Unit& unit = units[u];
        for (std::size_t k = 0; k < 5; ++k)
        {
            unit.lowShelf.coeffs[k] = G.c[k][l];
            unit.highShelf.coeffs[k] = G.c[5 + k][l];
        }
        unit.absorption.coeffs[RampedOnePole::inputGain] = G.c[10][l];
        unit.absorption.coeffs[RampedOnePole::pole] = G.c[11][l];
        unit.lowShelf.s1 = G.lowS1[l];
        unit.lowShelf.s2 = G.lowS2[l];
        unit.highShelf.s1 = G.highS1[l];
        unit.highShelf.s2 = G.highS2[l];
        unit.absorption.state = G.pole[l];
        unit.diffused[0] = G.diffused0[l];
        unit.diffused[1] = G.diffused1[l];
        if (! interpolating)
        {
            unit.lowShelf.count = ramps.remaining (groups, 0, lane);
            unit.highShelf.count = ramps.remaining (groups, 1, lane);
            unit.absorption.count = ramps.remaining (groups, 2, lane);
        }
    }
}

} // namespace sennwick::engine
