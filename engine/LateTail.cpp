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
    int longAt = 0, shortAt = 0;
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
    {
        longAt += longRings[i].place (longAt, 1);
        shortAt += shortRings[i].place (shortAt, 1);
    }
    int diffuserAt = 0;
    for (auto& ring : diffuserRings)
        diffuserAt += ring.place (diffuserAt, 1);
    longMemory.assign (std::size_t (longAt), 0.0f);
    shortMemory.assign (std::size_t (shortAt), 0.0f);
    diffuserMemory.assign (std::size_t (diffuserAt), 0.0f);
    setFitPoints();
}

namespace
{
    // Segments load and store whole quads of samples: a load may read up to three samples past
    // a ring's repeat, so each ring keeps that much memory behind it.
    constexpr int quadSlack = 3;
} // namespace

int LateTail::Ring::place (int at, int newLength) noexcept
{
    base = at;
    length = std::max (newLength, 1);
    repeated = std::min (segmentCapacity, length);
    position = 0;
    return length + repeated + quadSlack;
}

void LateTail::Ring::push (float* memory, float x) noexcept
{
    float* const ring = memory + base;
    ring[position] = x;
    if (position < repeated)
        ring[length + position] = x;
    if (++position == length)
        position = 0;
}

void LateTail::Ring::wrote (float* memory, int m) noexcept
{
    // A segment is never longer than the ring, so it ran into the repeat, or wrote slots that
    // are repeated, or both, but never reached its own start again.
    float* const ring = memory + base;
    const int end = position + m;
    if (end > length)
        std::copy (ring + length, ring + end, ring);
    if (position < repeated)
        std::copy (ring + position, ring + std::min (end, repeated), ring + length + position);
    position = end >= length ? end - length : end;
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
    constexpr int perRing = segmentCapacity + quadSlack; // the most a ring takes beyond its length
    longMemory.assign (std::size_t (std::max (sumLong, 0) + lineCount * perRing), 0.0f);
    shortMemory.assign (std::size_t (std::max (sumShort, 0) + lineCount * perRing), 0.0f);
    diffuserMemory.assign (std::size_t (4 * (std::max (maxDiffuser, 1) + perRing)), 0.0f);
    reset();
}

bool LateTail::setDelays (const DelaySet& newSet) noexcept
{
    long long longNeeded = 0, shortNeeded = 0, diffuserNeeded = 0;
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
    {
        if (newSet.longLengths[i] < 1 || newSet.shortLengths[i] < 1)
            return false;
        longNeeded += Ring().place (0, newSet.longLengths[i]);
        shortNeeded += Ring().place (0, newSet.shortLengths[i]);
    }
    for (const int d : newSet.diffuserLengths)
        diffuserNeeded += Ring().place (0, d);
    if (longNeeded > (long long) longMemory.size() || shortNeeded > (long long) shortMemory.size()
        || diffuserNeeded > (long long) diffuserMemory.size())
        return false;

    set = newSet;
    int longAt = 0, shortAt = 0;
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
    {
        longAt += longRings[i].place (longAt, set.longLengths[i]);
        shortAt += shortRings[i].place (shortAt, set.shortLengths[i]);
        loopGain[i] = (i % 2 == 0) ? set.loopCoefficient : -set.loopCoefficient;
    }

    int diffuserAt = 0;
    for (std::size_t k = 0; k < diffuserRings.size(); ++k)
    {
        diffuserAt += diffuserRings[k].place (diffuserAt, set.diffuserLengths[k]);
        diffuserCoefficients[k] = (k % 2 == 0) ? set.diffuserCoefficient : -set.diffuserCoefficient;
    }

    // Whole quads per segment, so only a block's last segment has a partial quad.
    int shortest = segmentCapacity;
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
        shortest = std::min ({ shortest, longRings[i].length, shortRings[i].length });
    for (const auto& d : diffuserRings)
        shortest = std::min (shortest, d.length);
    segmentLimit = shortest & ~3;

    // A new layout must not read the previous room's memory: it would sound as a burst.
    reset();
    return true;
}

void LateTail::reset() noexcept
{
    std::fill (longMemory.begin(), longMemory.end(), 0.0f);
    std::fill (shortMemory.begin(), shortMemory.end(), 0.0f);
    std::fill (diffuserMemory.begin(), diffuserMemory.end(), 0.0f);
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
        longRings[i].position = shortRings[i].position = 0;
    for (auto& d : diffuserRings)
        d.position = 0;
    lowX1 = {};
    lowY1 = {};
    highX1 = {};
    highY1 = {};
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
        key.loopLengths[i] = longRings[i].length + shortRings[i].length;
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
        const double L = double (longRings[i].length + shortRings[i].length);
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

float LateTail::processSample (float input) noexcept
{
    float* const diffuserData = diffuserMemory.data();
    float a = input;
    for (std::size_t k = 0; k < diffuserRings.size(); ++k)
    {
        Ring& stage = diffuserRings[k];
        const float g = diffuserCoefficients[k];
        const float y = *stage.at (diffuserData);
        const float v = a + g * y;
        stage.push (diffuserData, v);
        a = y - g * v;
    }

    float* const longData = longMemory.data();
    float* const shortData = shortMemory.data();
    std::array<float, lineCount> F, S, V, Z;
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
    {
        F[i] = *longRings[i].at (longData);
        S[i] = *shortRings[i].at (shortData);
    }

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

    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
    {
        shortRings[i].push (shortData, V[i]);
        longRings[i].push (longData, Z[i]);
    }
    return output;
}

// The quad loops must see their helpers inlined: only then do the coefficients and pointers
// stay in registers.
#if defined(__GNUC__)
    #define SENNWICK_TAIL_INLINE __attribute__ ((always_inline))
#else
    #define SENNWICK_TAIL_INLINE
#endif

namespace
{
    // Whole quads go straight to memory. The last quad of a block may be partial: it must not
    // read past the caller's input or write past its output, and must not store into slots
    // that the next samples still read.
    struct WholeQuad
    {
        static Float4 load (const float* p, int) noexcept { return load4 (p); }
        static void store (const Float4& v, float* p, int) noexcept { store4 (v, p); }
    };

    struct PartialQuad
    {
        static Float4 load (const float* p, int count) noexcept
        {
            float q[4] {};
            std::copy_n (p, count, q);
            return load4 (q);
        }

        static void store (const Float4& v, float* p, int count) noexcept
        {
            float q[4];
            store4 (v, q);
            std::copy_n (q, count, p);
        }
    };

    /** Runs quad (Quad, k, count) over m samples: the whole quads, then a partial last one. */
    template <typename Body>
    SENNWICK_TAIL_INLINE inline void forEachQuad (int m, const Body& quad) noexcept
    {
        int k = 0;
        for (; k + 4 <= m; k += 4)
            quad (WholeQuad {}, k, 4);
        if (k < m)
            quad (PartialQuad {}, k, m - k);
    }
} // namespace

void LateTail::diffuseSegment (const float* in, int m) noexcept
{
    // The four diffusers in series, a quad of samples at a time, on their rings in place. No
    // stage reads a sample written in the same segment: the segment is no longer than any
    // diffuser. The lines' input is a quarter of the diffusers' output.
    float* const diffuserData = diffuserMemory.data();
    float* const stage0 = diffuserRings[0].at (diffuserData);
    float* const stage1 = diffuserRings[1].at (diffuserData);
    float* const stage2 = diffuserRings[2].at (diffuserData);
    float* const stage3 = diffuserRings[3].at (diffuserData);
    const Float4 g0 = diffuserCoefficients[0], g1 = diffuserCoefficients[1];
    const Float4 g2 = diffuserCoefficients[2], g3 = diffuserCoefficients[3];
    float* const lineInput = drive.data();

    const auto quad = [&]<typename Quad> (Quad, int k, int count) SENNWICK_TAIL_INLINE
    {
        Float4 x = Quad::load (in + k, count);
        const auto diffuse = [&] (float* stage, const Float4& g) SENNWICK_TAIL_INLINE
        {
            const Float4 y = load4 (stage + k);
            const Float4 v = x + g * y;
            Quad::store (v, stage + k, count);
            x = y - g * v;
        };
        diffuse (stage0, g0);
        diffuse (stage1, g1);
        diffuse (stage2, g2);
        diffuse (stage3, g3);
        store4 (x * 0.25f, lineInput + k);
    };

    forEachQuad (m, quad);
}

void LateTail::spreadSegment (int m) noexcept
{
    // The Hadamard spans 8 and 4 of processSample over a segment: lines j, j + 4, j + 8,
    // j + 12 read from their rings, the results staged by line for the groups.
    constexpr auto stride = std::size_t (segmentCapacity);
    float* const longData = longMemory.data();
    for (std::size_t j = 0; j < 4; ++j)
    {
        const float* const q0 = longRings[j].at (longData);
        const float* const q1 = longRings[j + 4].at (longData);
        const float* const q2 = longRings[j + 8].at (longData);
        const float* const q3 = longRings[j + 12].at (longData);
        float* const r0 = spread.data() + j * stride;
        float* const r1 = r0 + 4 * stride;
        float* const r2 = r0 + 8 * stride;
        float* const r3 = r0 + 12 * stride;
        for (int k = 0; k < m; k += 4)
        {
            const Float4 p0 = load4 (q0 + k), p1 = load4 (q1 + k), p2 = load4 (q2 + k), p3 = load4 (q3 + k);
            const Float4 s02 = p0 + p2, d02 = p0 - p2, s13 = p1 + p3, d13 = p1 - p3;
            store4 (s02 + s13, r0 + k);
            store4 (s02 - s13, r1 + k);
            store4 (d02 + d13, r2 + k);
            store4 (d02 - d13, r3 + k);
        }
    }
}

namespace
{
    // The shelves and gain of four lines as lanes, with their states.
    struct ShelfLanes
    {
        Float4 lb0, lb1, la1, hb0, hb1, ha1, gain, lx, ly, hx, hy;

        SENNWICK_TAIL_INLINE void filter (Float4& c) noexcept
        {
            const Float4 y = lb0 * c + lb1 * lx - la1 * ly;
            lx = c;
            ly = y;
            const Float4 z = hb0 * y + hb1 * hx - ha1 * hy;
            hx = y;
            hy = z;
            c = z * gain;
        }
    };
} // namespace

void LateTail::groupSegment (std::size_t g, float* out, int m) noexcept
{
    // Four lines over the segment: the Hadamard spans 1 and 2, each line's input and in-line
    // all-pass (its short ring stored in place), then its shelves and gain with the four lines
    // as lanes (a quad of samples of the four rows turned into four columns, each filtered as
    // one sample of all four lines, and turned back), stored into the long rings where
    // spreadSegment read them. The group's filter states stay in registers all the while.
    constexpr auto stride = std::size_t (segmentCapacity);
    float* const shortData = shortMemory.data();
    float* const longData = longMemory.data();
    const float* const rows = spread.data() + g * stride;
    const float* const lineInput = drive.data();
    float* const short0 = shortRings[g].at (shortData);
    float* const short1 = shortRings[g + 1].at (shortData);
    float* const short2 = shortRings[g + 2].at (shortData);
    float* const short3 = shortRings[g + 3].at (shortData);
    float* const long0 = longRings[g].at (longData);
    float* const long1 = longRings[g + 1].at (longData);
    float* const long2 = longRings[g + 2].at (longData);
    float* const long3 = longRings[g + 3].at (longData);
    // Signs and loop gains alternate the same way in every group of four lines.
    static_assert (kTailInputSigns[0] == 1.0f && kTailInputSigns[1] == -1.0f);
    const Float4 loopEven = loopGain[g], loopOdd = loopGain[g + 1];
    ShelfLanes lanes { load4 (&lowB0[g]), load4 (&lowB1[g]), load4 (&lowA1[g]), load4 (&highB0[g]), load4 (&highB1[g]),
                       load4 (&highA1[g]), load4 (&lineGain[g]), load4 (&lowX1[g]), load4 (&lowY1[g]), load4 (&highX1[g]),
                       load4 (&highY1[g]) };

    const auto quad = [&]<typename Quad> (Quad, int k, int count) SENNWICK_TAIL_INLINE
    {
        const Float4 f0 = load4 (rows + k), f1 = load4 (rows + stride + k);
        const Float4 f2 = load4 (rows + 2 * stride + k), f3 = load4 (rows + 3 * stride + k);
        const Float4 s0 = f0 + f1, d0 = f0 - f1, s1 = f2 + f3, d1 = f2 - f3;
        const Float4 mix0 = s0 + s1;
        if (g == 4) // the output is line 4 (see processSample)
            Quad::store (0.25f * mix0, out + k, count);

        const Float4 a = load4 (lineInput + k);
        const Float4 plus = a * 1.0f, minus = a * -1.0f; // a times each line's input sign
        const auto line = [&] (float* shortLine, const Float4& sign, const Float4& loop, const Float4& mix) SENNWICK_TAIL_INLINE
        {
            const Float4 s = load4 (shortLine + k);
            const Float4 v = sign + 0.25f * mix + loop * s;
            Quad::store (v, shortLine + k, count);
            return s - loop * v; // the short line and its loop gain form a Schroeder all-pass
        };
        Float4 c0 = line (short0, plus, loopEven, mix0);
        Float4 c1 = line (short1, minus, loopOdd, d0 + d1);
        Float4 c2 = line (short2, plus, loopEven, s0 - s1);
        Float4 c3 = line (short3, minus, loopOdd, d0 - d1);

        transpose4 (c0, c1, c2, c3);
        // The samples past the segment are stale and must not reach the states.
        lanes.filter (c0);
        if (count > 1)
            lanes.filter (c1);
        if (count > 2)
            lanes.filter (c2);
        if (count > 3)
            lanes.filter (c3);
        transpose4 (c0, c1, c2, c3);
        Quad::store (c0, long0 + k, count);
        Quad::store (c1, long1 + k, count);
        Quad::store (c2, long2 + k, count);
        Quad::store (c3, long3 + k, count);
    };

    forEachQuad (m, quad);

    store4 (lanes.lx, &lowX1[g]);
    store4 (lanes.ly, &lowY1[g]);
    store4 (lanes.hx, &highX1[g]);
    store4 (lanes.hy, &highY1[g]);
}

void LateTail::prefetch (int n) const noexcept
{
    const auto ring = [n] (const float* memory, const Ring& r) noexcept
    {
        const float* const at = memory + r.base + r.position;
        const int span = std::min (n, r.length + r.repeated - r.position);
        for (int k = 0; k < span; k += 16) // a cache line of floats
            __builtin_prefetch (at + k, 1);
    };
    for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
    {
        ring (longMemory.data(), longRings[i]);
        ring (shortMemory.data(), shortRings[i]);
    }
    for (const auto& d : diffuserRings)
        ring (diffuserMemory.data(), d);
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

    float* const diffuserData = diffuserMemory.data();
    float* const longData = longMemory.data();
    float* const shortData = shortMemory.data();
    for (int done = 0; done < n;)
    {
        const int m = std::min (n - done, segmentLimit);
        diffuseSegment (in + done, m);
        spreadSegment (m);
        for (std::size_t g = 0; g < std::size_t (lineCount); g += 4)
            groupSegment (g, out + done, m);
        for (auto& stage : diffuserRings)
            stage.wrote (diffuserData, m);
        for (std::size_t i = 0; i < std::size_t (lineCount); ++i)
        {
            shortRings[i].wrote (shortData, m);
            longRings[i].wrote (longData, m);
        }
        done += m;
    }
}

} // namespace sennwick::engine
