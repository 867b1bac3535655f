#include "engine/EarlyReflections.h"

#include "engine/FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sennwick::engine
{

namespace
{
    // dst[i] += src[i] x gain. Runs of eight with unaliased pointers let the compiler
    // vectorise the multiply-add at the default optimisation level.
    void addScaled (const float* __restrict src, float* __restrict dst, int count, float gain) noexcept
    {
        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            const float* s = src + i;
            float* d = dst + i;
            for (int k = 0; k < 8; ++k)
                d[k] += s[k] * gain;
        }
        for (; i < count; ++i)
            dst[i] += src[i] * gain;
    }

    // dst[i] += src[i] x (gain + i x slope).
    void addRamped (const float* __restrict src, float* __restrict dst, int count, float gain, float slope) noexcept
    {
        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            const float* s = src + i;
            float* d = dst + i;
            const float g = gain + float (i) * slope;
            for (int k = 0; k < 8; ++k)
                d[k] += s[k] * (g + float (k) * slope);
        }
        for (; i < count; ++i)
            dst[i] += src[i] * (gain + float (i) * slope);
    }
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

    for (auto& line : inputLines)
        line.assign (std::size_t (lineLength), 0.0f);
    for (auto& buffer : unitBuffers)
        buffer.assign (std::size_t (block), 0.0f);

    const int diffusionSize = int (std::ceil (0.012 * sampleRate)) + 10;
    for (auto& unit : units)
        for (auto& d : unit.diffusers)
        {
            d.line.resize (diffusionSize);
            d.delay = 1;
            d.coefficient = 0.5f;
        }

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
        for (auto& d : unit.diffusers)
            d.line.clear();
    }

    count = 0;
    crossfadeLength = 0;
    crossfadePhase = 0;
}

void EarlyReflections::designUnits (const ReflectionList& list, int rampLength) noexcept
{
    for (std::size_t u = 0; u < units.size(); ++u)
    {
        const UnitShaping& shaping = list.units[u];
        Unit& unit = units[u];

        BiquadCoeffs low, high;
        OnePoleCoeffs absorption;
        designShelf (low, lowCorner, shaping.lowShelfDb, true);
        designShelf (high, highCorner, shaping.highShelfDb, false);
        designAirLowpass (absorption, absorptionCutoff, shaping.lossDb);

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

    // Merge the settled taps with the list in key order, keeping at most 640.
    const int listCount = std::clamp (list.count, 0, ReflectionList::maxTaps);
    int i = 0, j = 0, built = 0;
    while ((i < count || j < listCount) && built < ReflectionList::maxTaps)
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

    std::copy (rebuild.begin(), rebuild.begin() + built, taps.begin());
    count = built;

    if (! roomOrArrayChanged)
    {
        // A reflection that moved by a sample or two under a new key glides as one tap.
        bool paired = false;
        for (int m = 0; m < count; ++m)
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

    for (int k = 0; k < count; ++k)
    {
        Tap& t = taps[std::size_t (k)];
        const int d = std::abs (t.toDelay - t.fromDelay);
        if (roomOrArrayChanged)
            t.correlation = (d == 0 && t.fromGain != 0.0f && t.toGain != 0.0f) ? 1.0f : 0.0f;
        else if (d >= coherenceTableSize)
            t.correlation = 0.0f;
        else
            t.correlation = coherence != nullptr ? coherence[d] : (d == 0 ? 1.0f : 0.0f);
    }

    crossfadeLength = L;
    crossfadePhase = 0;
    crossfadeSegment();
}

void EarlyReflections::crossfadeSegment() noexcept
{
    const double a = crossfadePhase;
    const double e = 0.5 - 0.5 * std::cos (std::numbers::pi * a / crossfadeLength);
    const double f = 0.5 - 0.5 * std::cos (std::numbers::pi * (a + segmentLength) / crossfadeLength);

    for (int k = 0; k < count; ++k)
    {
        Tap& t = taps[std::size_t (k)];
        const double A = t.fromGain, B = t.toGain, r = t.correlation;

        const auto weights = [&] (double p, double& wFrom, double& wTo)
        {
            if (A == 0.0)
            {
                wFrom = 0.0;
                wTo = B * std::sin (p * std::numbers::pi / 2.0);
            }
            else if (B == 0.0)
            {
                wFrom = A * std::cos (p * std::numbers::pi / 2.0);
                wTo = 0.0;
            }
            else if (t.fromDelay == t.toDelay)
            {
                wFrom = (1.0 - p) * A;
                wTo = p * B;
            }
            else
            {
                // Keep the expected power on the blend (1-p) A^2 + p B^2 for signals of correlation r.
                const double P = (1.0 - p) * (1.0 - p) * A * A + p * p * B * B + 2.0 * r * (1.0 - p) * p * A * B;
                const double s = P > 1e-30 ? std::sqrt (((1.0 - p) * A * A + p * B * B) / P) : 0.0;
                wFrom = (1.0 - p) * A * s;
                wTo = p * B * s;
            }
        };

        double fromStart, toStart, fromEnd, toEnd;
        weights (e, fromStart, toStart);
        weights (f, fromEnd, toEnd);
        t.weightFrom = float (fromStart);
        t.weightTo = float (toStart);
        t.stepFrom = float ((fromEnd - fromStart) / segmentLength);
        t.stepTo = float ((toEnd - toStart) / segmentLength);
    }
}

void EarlyReflections::compactTaps() noexcept
{
    int kept = 0;
    for (int k = 0; k < count; ++k)
    {
        Tap t = taps[std::size_t (k)];
        if (t.toGain == 0.0f)
            continue;
        t.fromDelay = t.toDelay;
        t.fromGain = t.toGain;
        t.weightFrom = t.toGain;
        t.weightTo = t.stepFrom = t.stepTo = 0.0f;
        taps[std::size_t (kept++)] = t;
    }
    count = kept;
    crossfadeLength = crossfadePhase = 0;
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

void EarlyReflections::readTap (int channel, int position, int samples, float gain, float slope, float* out) const noexcept
{
    if (gain == 0.0f && slope == 0.0f)
        return;

    const float* line = inputLines[std::size_t (channel)].data();
    // position is a write index (0 .. lineLength) plus an offset in the block less a tap delay
    // (below lineLength), so one wrap either way brings it into the line.
    int p = position;
    if (p < 0)
        p += lineLength;
    else if (p >= lineLength)
        p -= lineLength;

    int done = 0;
    while (done < samples)
    {
        const int run = std::min (samples - done, lineLength - p);
        const float g0 = gain + float (done) * slope;
        if (slope == 0.0f)
            addScaled (line + p, out + done, run, g0);
        else
            addRamped (line + p, out + done, run, g0, slope);
        done += run;
        p = 0;
    }
}

void EarlyReflections::renderSettled (int w0, int offset, int samples) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const Tap& t = taps[std::size_t (k)];
        readTap (t.channel, w0 + offset - t.fromDelay, samples, t.weightFrom, 0.0f, unitBuffers[t.unit].data() + offset);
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
        float* line = inputLines[std::size_t (c)].data();
        int p = w0;
        for (int i = 0; i < n; ++i)
        {
            line[p] = inputs[c][i];
            if (++p == lineLength)
                p = 0;
        }
    }
    writeIndex = (w0 + n) % lineLength;

    for (auto& buffer : unitBuffers)
        std::fill (buffer.begin(), buffer.begin() + n, 0.0f);

    int offset = 0;
    while (crossfadeLength > 0 && offset < n)
    {
        const int toBoundary = segmentLength - crossfadePhase % segmentLength;
        const int len = std::min (toBoundary, n - offset);

        for (int k = 0; k < count; ++k)
        {
            Tap& t = taps[std::size_t (k)];
            float* out = unitBuffers[t.unit].data() + offset;
            readTap (t.channel, w0 + offset - t.fromDelay, len, t.weightFrom, t.stepFrom, out);
            readTap (t.channel, w0 + offset - t.toDelay, len, t.weightTo, t.stepTo, out);
            t.weightFrom += float (len) * t.stepFrom;
            t.weightTo += float (len) * t.stepTo;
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

    // Unit by unit over the piece: a unit's sections and diffusers work on local copies, which
    // the compiler keeps in registers for the whole run (through the members it would reload
    // them after every store to the buffer). The units are independent, so the order is free.
    for (std::size_t u = 0; u < units.size(); ++u)
    {
        Unit& unit = units[u];
        RampedBiquad low = unit.lowShelf, high = unit.highShelf;
        RampedOnePole absorption = unit.absorption;
        float* const d0 = unit.diffusers[0].line.buffer.data();
        float* const d1 = unit.diffusers[1].line.buffer.data();
        const int mask0 = unit.diffusers[0].line.mask, mask1 = unit.diffusers[1].line.mask;
        const int delay0 = unit.diffusers[0].delay, delay1 = unit.diffusers[1].delay;
        const float c0 = unit.diffusers[0].coefficient, c1 = unit.diffusers[1].coefficient;
        int w0i = unit.diffusers[0].line.writeIndex, w1i = unit.diffusers[1].line.writeIndex;
        float* const buffer = unitBuffers[u].data();

        for (int i = 0; i < n; ++i)
        {
            float x = absorption.process (high.process (low.process (buffer[i])));

            const float delayed0 = d0[(w0i - delay0) & mask0];
            const float v0 = x + c0 * delayed0;
            x = delayed0 - c0 * v0;
            d0[w0i] = v0;
            w0i = (w0i + 1) & mask0;

            const float delayed1 = d1[(w1i - delay1) & mask1];
            const float v1 = x + c1 * delayed1;
            x = delayed1 - c1 * v1;
            d1[w1i] = v1;
            w1i = (w1i + 1) & mask1;

            buffer[i] = x;
        }

        unit.lowShelf = low;
        unit.highShelf = high;
        unit.absorption = absorption;
        unit.diffusers[0].line.writeIndex = w0i;
        unit.diffusers[1].line.writeIndex = w1i;
    }

    const float* const u0 = unitBuffers[0].data();
    const float* const u1 = unitBuffers[1].data();
    const float* const u2 = unitBuffers[2].data();
    const float* const u3 = unitBuffers[3].data();
    const float* const u4 = unitBuffers[4].data();
    const float* const u5 = unitBuffers[5].data();
    for (int i = 0; i < n; ++i)
    {
        float left = 0.0f, right = 0.0f;
        left += u0[i];
        left += u1[i];
        left += u2[i];
        right += u3[i];
        right += u4[i];
        right += u5[i];
        wetL[i] += left;
        wetR[i] += right;
    }
}

} // namespace sennwick::engine
