#include "engine/LateTail.h"

#include "engine/RoomModel.h"
#include "engine/SharedResultCache.h"
#include "engine/Simd.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <numeric>
#include <utility>

namespace sennwick::engine
{

namespace
{
    constexpr std::array<float, 16> kTailInputSigns { 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1 };

    // |H(w)|^2 of a first-order section b0 + b1 z^-1 over 1 + a1 z^-1, with c = cos w, s = sin w.
    double firstOrderPower (double b0, double b1, double a1, double c, double s) noexcept
    {
        const double num = (b0 + b1 * c) * (b0 + b1 * c) + (b1 * s) * (b1 * s);
        const double den = (1.0 + a1 * c) * (1.0 + a1 * c) + (a1 * s) * (a1 * s);
        return num / std::max (den, 1e-30);
    }

    // Unnormalised 16-point fast Walsh-Hadamard transform, butterflies (p, q) -> (p + q, p - q).
    // The stages commute: spans 8 and 4 run on groups of four neighbours (vector-wide), spans
    // 1 and 2 inside each group of four.
    inline void hadamard16 (std::array<float, 16>& f) noexcept
    {
        for (std::size_t j = 0; j < 8; ++j)
        {
            const float p = f[j], q = f[j + 8];
            f[j] = p + q;
            f[j + 8] = p - q;
        }
        for (std::size_t b = 0; b < 16; b += 8)
            for (std::size_t j = b; j < b + 4; ++j)
            {
                const float p = f[j], q = f[j + 4];
                f[j] = p + q;
                f[j + 4] = p - q;
            }
        for (std::size_t g = 0; g < 16; g += 4)
        {
            const float s0 = f[g] + f[g + 1], d0 = f[g] - f[g + 1];
            const float s1 = f[g + 2] + f[g + 3], d1 = f[g + 2] - f[g + 3];
            f[g] = s0 + s1;
            f[g + 1] = d0 + d1;
            f[g + 2] = s0 - s1;
            f[g + 3] = d0 - d1;
        }
    }

    double firstOrderPower (double b0, double b1, double a1, double w) noexcept
    {
        return firstOrderPower (b0, b1, a1, std::cos (w), std::sin (w));
    }
} // namespace

TailDecays tailDecaysOf (const RoomModel& model) noexcept
{
    const auto& t = model.decaySeconds;
    TailDecays d;
    d.at150 = float (double (t[0]) + (double (t[1]) - double (t[0])) * std::log (1.2) / std::log (2.0));
    d.at1k = t[3];
    d.at6k = float (double (t[5]) + (double (t[6]) - double (t[5])) * std::log (1.5) / std::log (2.0));
    return d;
}

LateTail::LateTail()
{
    set.loopCoefficient = 0.5f;
    set.diffuserCoefficient = 0.62f;

    // One sample per line until setup() sizes the memories, so processing is always in bounds.
    longMemory.assign (lineCount, 0.0f);
    shortMemory.assign (lineCount, 0.0f);
    for (int i = 0; i < lineCount; ++i)
    {
        longBase[std::size_t (i)] = shortBase[std::size_t (i)] = i;
        longLength[std::size_t (i)] = shortLength[std::size_t (i)] = 1;
    }
    for (auto& d : diffusers)
        d.line.resize (1);
    setFitPoints();
}

void LateTail::setFitPoints() noexcept
{
    const double fs = sampleRate;
    const double K = 2.0 * fs;
    omegaLow = K * std::tan (2.0 * std::numbers::pi * 200.0 / fs);
    omegaHigh = K * std::tan (2.0 * std::numbers::pi * 1250.0 / fs);
    for (std::size_t k = 0; k < 3; ++k)
    {
        const double w = 2.0 * std::numbers::pi * std::array { 150.0, 1000.0, 6000.0 }[k] / fs;
        fitCos[k] = std::cos (w);
        fitSin[k] = std::sin (w);
    }
}

void LateTail::setup (double newSampleRate, int sumLong, int sumShort, int maxDiffuser)
{
    sampleRate = newSampleRate;
    setFitPoints();
    // Each line is rounded up to a power of two, which is less than twice its length.
    longMemory.assign (std::size_t (2 * std::max (sumLong, 0) + lineCount), 0.0f);
    shortMemory.assign (std::size_t (2 * std::max (sumShort, 0) + lineCount), 0.0f);
    for (auto& d : diffusers)
        d.line.resize (std::max (maxDiffuser, 1) + 8);
    reset();
}

bool LateTail::setDelays (const DelaySet& newSet) noexcept
{
    long long sumLong = 0, sumShort = 0;
    for (int i = 0; i < lineCount; ++i)
    {
        if (newSet.longLengths[std::size_t (i)] < 1 || newSet.shortLengths[std::size_t (i)] < 1)
            return false;
        sumLong += nextPowerOfTwo (newSet.longLengths[std::size_t (i)]);
        sumShort += nextPowerOfTwo (newSet.shortLengths[std::size_t (i)]);
    }

    const bool diffusersFit = std::all_of (newSet.diffuserLengths.begin(), newSet.diffuserLengths.end(),
                                           [this] (int d) { return std::max (d, 1) < diffusers[0].line.size(); });
    // Segments read whole quads, up to three samples past a ring's end: the memories keep
    // that much beyond the last ring.
    constexpr long long quadSlack = 3;
    if (sumLong + quadSlack > (long long) longMemory.size() || sumShort + quadSlack > (long long) shortMemory.size()
        || ! diffusersFit)
        return false;

    set = newSet;
    int longAt = 0, shortAt = 0;
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
    {
        longLength[i] = set.longLengths[i];
        longBase[i] = longAt;
        longMask[i] = nextPowerOfTwo (longLength[i]) - 1;
        longAt += longMask[i] + 1;
        shortLength[i] = set.shortLengths[i];
        shortBase[i] = shortAt;
        shortMask[i] = nextPowerOfTwo (shortLength[i]) - 1;
        shortAt += shortMask[i] + 1;
        loopGain[i] = (i % 2 == 0) ? set.loopCoefficient : -set.loopCoefficient;
    }

    for (std::size_t k = 0; k < diffusers.size(); ++k)
    {
        diffusers[k].delay = std::max (set.diffuserLengths[k], 1);
        diffusers[k].coefficient = (k % 2 == 0) ? set.diffuserCoefficient : -set.diffuserCoefficient;
    }

    segmentLimit = segmentCapacity;
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
        segmentLimit = std::min ({ segmentLimit, longLength[i], shortLength[i] });
    for (const auto& d : diffusers)
        segmentLimit = std::min (segmentLimit, d.delay);

    // A new layout must not read the previous room's memory: it would sound as a burst.
    reset();
    return true;
}

void LateTail::reset() noexcept
{
    std::fill (longMemory.begin(), longMemory.end(), 0.0f);
    std::fill (shortMemory.begin(), shortMemory.end(), 0.0f);
    clock = 0;
    lowX1 = {};
    lowY1 = {};
    highX1 = {};
    highY1 = {};
    for (auto& d : diffusers)
        d.line.clear();
}

namespace
{
    // The decay fit is a pure function of the rate, the lines' loop lengths and the three
    // decays. Every engine in the same room refits to the same numbers when the stage's size
    // or brightness moves, so the fits are shared between them.
    struct DecayFitKey
    {
        double sampleRate = 0.0;
        std::array<std::int32_t, 16> loopLengths {};
        std::array<float, 3> decays {};
        std::int32_t unused = 0; // keeps the key free of padding: it is compared bit for bit
    };
    static_assert (sizeof (DecayFitKey) == 8 + 16 * 4 + 3 * 4 + 4);

    struct DecayFit
    {
        std::array<float, 16> lowB0, lowB1, lowA1, highB0, highB1, highA1, lineGain;
    };

    constinit SharedResultCache<DecayFitKey, DecayFit, 32> sharedDecayFits;
} // namespace

void LateTail::setDecay (float decay150, float decay1k, float decay6k) noexcept
{
    // Runs on the audio thread whenever size or brightness move.
    DecayFitKey key;
    key.sampleRate = sampleRate;
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
        key.loopLengths[i] = longLength[i] + shortLength[i];
    key.decays = { decay150, decay1k, decay6k };

    DecayFit fit;
    if (! sharedDecayFits.find (key, fit))
    {
        fitDecay (decay150, decay1k, decay6k);
        fit = { lowB0, lowB1, lowA1, highB0, highB1, highA1, lineGain };
        sharedDecayFits.store (key, fit);
        return;
    }

    lowB0 = fit.lowB0;
    lowB1 = fit.lowB1;
    lowA1 = fit.lowA1;
    highB0 = fit.highB0;
    highB1 = fit.highB1;
    highA1 = fit.highA1;
    lineGain = fit.lineGain;
}

void LateTail::fitDecay (float decay150, float decay1k, float decay6k) noexcept
{
    const double fs = sampleRate;
    const double K = 2.0 * fs;
    const auto& cw = fitCos;
    const auto& sw = fitSin;

    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
    {
        const double L = double (longLength[i] + shortLength[i]);
        const double gLow = -60.0 * L / (std::max (double (decay150), 0.03) * fs);
        const double gMid = -60.0 * L / (std::max (double (decay1k), 0.03) * fs);
        const double gHigh = -60.0 * L / (std::max (double (decay6k), 0.03) * fs);

        double low = gLow - gMid, high = gHigh - gMid, mid = gMid;
        struct { float b0, b1, a1; } ls {}, hs {};

        for (int pass = 0; pass < 5; ++pass)
        {
            // r = sqrt (10^(dB / 20)) = e^(dB ln 10 / 40).
            constexpr double dbToRoot = 2.302585092994046 / 40.0;
            double r = std::exp (low * dbToRoot);
            double d = omegaLow / r + K;
            ls = { float ((r * omegaLow + K) / d), float ((r * omegaLow - K) / d), float ((omegaLow / r - K) / d) };

            r = std::exp (high * dbToRoot);
            d = K / r + omegaHigh;
            hs = { float ((r * K + omegaHigh) / d), float ((omegaHigh - r * K) / d), float ((omegaHigh - K / r) / d) };

            const auto M = [&] (std::size_t k)
            {
                return 10.0 * std::log10 (firstOrderPower (ls.b0, ls.b1, ls.a1, cw[k], sw[k])
                                          * firstOrderPower (hs.b0, hs.b1, hs.a1, cw[k], sw[k]));
            };

            const double mLow = M (0) + mid;
            const double mHigh = M (2) + mid;
            mid = gMid - M (1);
            low = std::clamp (low + gLow - mLow, -40.0, 20.0);
            high = std::clamp (high + gHigh - mHigh, -40.0, 20.0);
        }

        lowB0[i] = ls.b0;
        lowB1[i] = ls.b1;
        lowA1[i] = ls.a1;
        highB0[i] = hs.b0;
        highB1[i] = hs.b1;
        highA1[i] = hs.a1;
        lineGain[i] = float (std::pow (10.0, mid / 20.0));
    }
}

double LateTail::lineLoopGain (int line, double frequencyHz) const noexcept
{
    const auto i = std::size_t (std::clamp (line, 0, lineCount - 1));
    const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    return std::sqrt (firstOrderPower (lowB0[i], lowB1[i], lowA1[i], w) * firstOrderPower (highB0[i], highB1[i], highA1[i], w))
         * double (lineGain[i]);
}

float LateTail::diffuse (float input) noexcept
{
    float a = input;
    for (auto& stage : diffusers)
    {
        DelayLine& dl = stage.line;
        const int w = (dl.writeIndex + 1) & dl.mask;
        const float y = dl.buffer[std::size_t ((w - stage.delay) & dl.mask)];
        const float v = a + stage.coefficient * y;
        dl.buffer[std::size_t (w)] = v;
        a = y - stage.coefficient * v;
        dl.writeIndex = w;
    }
    return a;
}

// Both loops must see mixAndFilter inlined: only then are F, S, V and Z known not to alias the
// filter states, which the per-line loop needs to vectorise.
#if defined(__GNUC__)
    #define SENNWICK_TAIL_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
    #define SENNWICK_TAIL_INLINE __forceinline
#else
    #define SENNWICK_TAIL_INLINE inline
#endif

// One sample of the network: F holds the long lines' outputs on entry (it is mixed in place),
// S the short lines'; V and Z receive what goes into the short and long lines. Each loop runs
// over the 16 lines with no dependence between them, so it vectorises.
SENNWICK_TAIL_INLINE float LateTail::mixAndFilter (float a, Lines& F, const Lines& S, Lines& V, Lines& Z) noexcept
{
    // Unnormalised fast Walsh-Hadamard transform; x 0.25 makes it orthonormal.
    hadamard16 (F);

    // The output signs (+ for lines 0-3 and 8-11, - for 4-7 and 12-15) are row 4 of the
    // Hadamard matrix, so the output sum is F[4].
    const float output = 0.25f * F[4];

    const float in = 0.25f * a;
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
    {
        const float v = in * kTailInputSigns[i] + 0.25f * F[i] + loopGain[i] * S[i];
        const float u = S[i] - loopGain[i] * v; // the short line and its loop gain form a Schroeder all-pass

        const float y = lowB0[i] * u + lowB1[i] * lowX1[i] - lowA1[i] * lowY1[i];
        lowX1[i] = u;
        lowY1[i] = y;
        const float z = highB0[i] * y + highB1[i] * highX1[i] - highA1[i] * highY1[i];
        highX1[i] = y;
        highY1[i] = z;

        V[i] = v;
        Z[i] = z * lineGain[i];
    }
    return output;
}

float LateTail::processSample (float input) noexcept
{
    const float a = diffuse (input);

    float* const longData = longMemory.data();
    float* const shortData = shortMemory.data();
    // Read and write positions of every line (vectorisable integer work).
    std::array<int, lineCount> longRead, longWrite, shortRead, shortWrite;
    const int now = int (clock & 0x7fffffffu);
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
    {
        longRead[i] = longBase[i] + ((now - longLength[i]) & longMask[i]);
        longWrite[i] = longBase[i] + (now & longMask[i]);
        shortRead[i] = shortBase[i] + ((now - shortLength[i]) & shortMask[i]);
        shortWrite[i] = shortBase[i] + (now & shortMask[i]);
    }
    ++clock;

    Lines F, S, V, Z;
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
    {
        F[i] = longData[longRead[i]];
        S[i] = shortData[shortRead[i]];
    }

    const float output = mixAndFilter (a, F, S, V, Z);

    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
    {
        shortData[shortWrite[i]] = V[i];
        longData[longWrite[i]] = Z[i];
    }
    return output;
}


namespace
{
    // count samples of a power-of-two ring (base, mask) from position `from` into dst.
    inline void readRing (const float* ring, int mask, int from, float* dst, int count) noexcept
    {
        from &= mask;
        const int first = std::min (count, mask + 1 - from);
        std::copy_n (ring + from, first, dst);
        std::copy_n (ring, count - first, dst + first);
    }

    inline void writeRing (float* ring, int mask, int from, const float* src, int count) noexcept
    {
        from &= mask;
        const int first = std::min (count, mask + 1 - from);
        std::copy_n (src, first, ring + from);
        std::copy_n (src + first, count - first, ring);
    }
} // namespace

void LateTail::diffuseRun (TailAllpass& stage, int m) noexcept
{
    // Sample k of the segment writes position w + 1 + k and reads delay samples behind it.
    DelayLine& line = stage.line;
    const int w = line.writeIndex;
    readRing (line.buffer.data(), line.mask, w + 1 - stage.delay, delayed.data(), m);
    const Float4 g = stage.coefficient;
    for (int k = 0; k < m; k += 4)
    {
        const Float4 y = load4 (&delayed[std::size_t (k)]);
        const Float4 v = load4 (&drive[std::size_t (k)]) + g * y;
        store4 (v, &written[std::size_t (k)]);
        store4 (y - g * v, &drive[std::size_t (k)]);
    }
    writeRing (line.buffer.data(), line.mask, w + 1, written.data(), m);
    line.writeIndex = (w + m) & line.mask;
}

void LateTail::mixRows (int m) noexcept
{
    // The mix of mixAndFilter over a segment staged [line][sample], with the same operations
    // in the same order. The lines' reads come from longFrom and shortFrom. The Hadamard spans
    // 8 and 4 run on rows j, j + 4, j + 8, j + 12 along the samples, into the long staging.
    constexpr auto stride = std::size_t (segmentCapacity);
    float* const F = longRun.data();
    for (std::size_t j = 0; j < 4; ++j)
    {
        float* const r0 = F + j * stride;
        float* const r1 = r0 + 4 * stride;
        float* const r2 = r0 + 8 * stride;
        float* const r3 = r0 + 12 * stride;
        const float *const q0 = longFrom[j], *const q1 = longFrom[j + 4], *const q2 = longFrom[j + 8], *const q3 = longFrom[j + 12];
        for (int k = 0; k < m; k += 4)
        {
            const Float4 p0 = load4 (q0 + k), p1 = load4 (q1 + k), p2 = load4 (q2 + k), p3 = load4 (q3 + k);
            const Float4 a = p0 + p2, c = p0 - p2, b = p1 + p3, d = p1 - p3;
            store4 (a + b, r0 + k);
            store4 (a - b, r1 + k);
            store4 (c + d, r2 + k);
            store4 (c - d, r3 + k);
        }
    }

    // Then group by group of four lines: spans 1 and 2 inside the group, and each line's
    // input (to the short line) and all-pass output u (into the short staging).
    for (std::size_t g = 0; g < std::size_t (lineCount); g += 4)
    {
        float* const mixed = F + g * stride;
        float* const shortOut = shortRun.data() + g * stride;
        float* const toShort = shortNext.data() + g * stride;
        const Float4 signs[4] { kTailInputSigns[g], kTailInputSigns[g + 1], kTailInputSigns[g + 2], kTailInputSigns[g + 3] };
        const Float4 loops[4] { loopGain[g], loopGain[g + 1], loopGain[g + 2], loopGain[g + 3] };
        for (int k = 0; k < m; k += 4)
        {
            const Float4 f0 = load4 (mixed + k), f1 = load4 (mixed + stride + k);
            const Float4 f2 = load4 (mixed + 2 * stride + k), f3 = load4 (mixed + 3 * stride + k);
            const Float4 s0 = f0 + f1, d0 = f0 - f1, s1 = f2 + f3, d1 = f2 - f3;
            if (g == 4) // the output is line 4 (see mixAndFilter), kept in its row
                store4 (0.25f * (s0 + s1), mixed + k);

            const Float4 a = load4 (&drive[std::size_t (k)]);
            const auto line = [&] (std::size_t r, const Float4& mix) noexcept
            {
                const Float4 s = load4 (shortFrom[g + r] + k);
                const Float4 v = a * signs[r] + 0.25f * mix + loops[r] * s;
                store4 (v, toShort + r * stride + k);
                store4 (s - loops[r] * v, shortOut + r * stride + k);
            };
            line (0, s0 + s1);
            line (1, d0 + d1);
            line (2, s0 - s1);
            line (3, d0 - d1);
        }
    }
}

void LateTail::filterRows (int m) noexcept
{
    // Four lines at a time: a quad of samples of four rows is turned into four columns, each
    // column is filtered as one sample of all four lines, and the results are turned back.
    // The lines' states stay in registers for the whole segment.
    constexpr auto stride = std::size_t (segmentCapacity);
    for (std::size_t g = 0; g < std::size_t (lineCount); g += 4)
    {
        const Float4 lb0 = load4 (&lowB0[g]), lb1 = load4 (&lowB1[g]), la1 = load4 (&lowA1[g]);
        const Float4 hb0 = load4 (&highB0[g]), hb1 = load4 (&highB1[g]), ha1 = load4 (&highA1[g]);
        const Float4 gain = load4 (&lineGain[g]);
        Float4 lx = load4 (&lowX1[g]), ly = load4 (&lowY1[g]), hx = load4 (&highX1[g]), hy = load4 (&highY1[g]);

        const auto filter = [&] (Float4& c) noexcept
        {
            const Float4 y = lb0 * c + lb1 * lx - la1 * ly;
            lx = c;
            ly = y;
            const Float4 z = hb0 * y + hb1 * hx - ha1 * hy;
            hx = y;
            hy = z;
            c = z * gain;
        };

        const float* const in = shortRun.data() + g * stride;
        float* const out = longNext.data() + g * stride;
        for (int k = 0; k < m; k += 4)
        {
            Float4 c0 = load4 (in + k), c1 = load4 (in + stride + k);
            Float4 c2 = load4 (in + 2 * stride + k), c3 = load4 (in + 3 * stride + k);
            transpose4 (c0, c1, c2, c3);
            // Rows hold whole quads; the samples past m are stale and must not reach the states.
            filter (c0);
            if (k + 1 < m)
                filter (c1);
            if (k + 2 < m)
                filter (c2);
            if (k + 3 < m)
                filter (c3);
            transpose4 (c0, c1, c2, c3);
            store4 (c0, out + k);
            store4 (c1, out + stride + k);
            store4 (c2, out + 2 * stride + k);
            store4 (c3, out + 3 * stride + k);
        }

        store4 (lx, &lowX1[g]);
        store4 (ly, &lowY1[g]);
        store4 (hx, &highX1[g]);
        store4 (hy, &highY1[g]);
    }
}

void LateTail::processBlock (const float* in, float* out, int n) noexcept
{
    // Segments pay a fixed cost per line: a few samples (or lines too short for segments) go
    // through the per-sample path, which gives the same result.
    if (segmentLimit < 8 || n < 8)
    {
        for (int k = 0; k < n; ++k)
            out[k] = processSample (in[k]);
        return;
    }

    float* const longData = longMemory.data();
    float* const shortData = shortMemory.data();
    constexpr auto stride = std::size_t (segmentCapacity);

    for (int done = 0; done < n;)
    {
        const int m = std::min (n - done, segmentLimit);
        const int now = int (clock & 0x7fffffffu);

        // Each line's reads straight from its ring, or from a copy when they wrap. Whole quads
        // are read: a ring's memory is followed by more ring memory or the memories' padding.
        const auto reads = [m] (const float* ring, int mask, int from, float* copy)
        {
            from &= mask;
            if (from + m <= mask + 1)
                return ring + from;
            readRing (ring, mask, from, copy, m);
            return const_cast<const float*> (copy);
        };
        for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
        {
            longFrom[i] = reads (longData + longBase[i], longMask[i], now - longLength[i], longWrap.data() + i * stride);
            shortFrom[i] = reads (shortData + shortBase[i], shortMask[i], now - shortLength[i], shortWrap.data() + i * stride);
        }

        // The diffusers one after another over the whole segment: no stage reads a sample
        // written in the same segment (the segment is no longer than any diffuser delay). The
        // lines' input is a quarter of their output.
        std::copy_n (in + done, m, drive.data());
        for (auto& stage : diffusers)
            diffuseRun (stage, m);
        for (int k = 0; k < m; k += 4)
            store4 (load4 (&drive[std::size_t (k)]) * 0.25f, &drive[std::size_t (k)]);

        // The network over the segment; the output is left in row 4 of the long reads.
        mixRows (m);
        filterRows (m);
        std::copy_n (longRun.data() + 4 * stride, m, out + done);

        for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
        {
            writeRing (shortData + shortBase[i], shortMask[i], now, shortNext.data() + i * stride, m);
            writeRing (longData + longBase[i], longMask[i], now, longNext.data() + i * stride, m);
        }

        clock += unsigned (m);
        done += m;
    }
}

} // namespace sennwick::engine
