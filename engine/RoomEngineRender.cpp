// RoomEngine's per-sample audio work: direct sound, reflections and tail sends, the tail's
// crossover and coherence mix, the monitor modes and the bypass blend. The engine's state is
// one object, but its work has three sides that run at different rates, and each fills a file
// of its own: the control side (RoomEngine.cpp), the path computation (RoomEnginePaths.cpp)
// and this one, run for every piece of every block. Audio thread only.

#include "engine/RoomEngine.h"

#include "engine/DirectLanes.h"
#include "engine/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sennwick::engine
{
namespace
{
constexpr float kMinus3dB = 0.70710677f;

void copyUnlessSame (const float* in, float* out, int n) noexcept
{
    if (in != out)
        std::memmove (out, in, size_t (n) * sizeof (float));
}

bool isIdentityGain (const GainRamp& r, float value) noexcept
{
    return r.isSteady() && r.output == value;
}
} // namespace

void RoomEngine::render (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    // 1. Early reflections stop once their send has been shut for longer than they ring.
    if (erSend.isSilent())
    {
        if (erActive)
        {
            erIdleCount += n;
            if (erIdleCount > erHold)
            {
                erActive = false;
                early.reset();
                early.loadTaps (reflectionList);
            }
        }
    }
    else
    {
        erIdleCount = 0;
        erActive = true;
    }

    // 2. The tail likewise, but never during a room crossfade.
    if (tailSendLeft.isSilent() && tailSendRight.isSilent())
    {
        if (tailActive)
        {
            tailIdleCount += n;
            if (tailIdleCount > tailHold && crossfadeMode == 0)
            {
                tailActive = false;
                for (auto& tail : tails)
                    tail.reset();
                preDelayLine.clear();
                for (auto& s : tailShelves)
                    s.s1 = s.s2 = 0.0f;
                for (auto& x : crossovers)
                    x.clear();
            }
        }
    }
    else
    {
        tailIdleCount = 0;
        tailActive = true;
    }

    // 3. A neutral stereo engine only copies its input.
    const auto chainIdle = [] (const DirectChain& c)
    {
        return ! c.air.isActive() && c.firstStage.isIdentity() && c.firstStageDouble.isIdentity()
               && c.secondStage.isIdentity();
    };

    if (! erActive && ! tailActive && channelMode == 2
        && isIdentityGain (directGain[0][0], 1.0f) && isIdentityGain (directGain[0][1], 0.0f)
        && isIdentityGain (directGain[1][0], 0.0f) && isIdentityGain (directGain[1][1], 1.0f)
        && chainIdle (directChains[0]) && chainIdle (directChains[1])
        && isIdentityGain (monitorDirect, 1.0f) && isIdentityGain (monitorMono, 0.0f)
        && bypassMix.isSteady())
    {
        copyUnlessSame (inL, outL, n);
        copyUnlessSame (inR, outR, n);
        return;
    }

    // The tail's lines are the largest memory a piece touches; they are asked for first, so
    // they arrive while the direct sound and the reflections are worked out.
    if (tailActive)
        for (const auto& tail : tails)
            tail.prefetch (n);

    // 4. Dry copies: the outputs may alias the inputs.
    float* const dl = dryLeft.data();
    float* const dr = dryRight.data();
    std::copy_n (inL, n, dl);
    if (inR != nullptr)
        std::copy_n (inR, n, dr);
    else
        std::fill_n (dr, n, 0.0f);

    // 7. Wet sum.
    float* const wl = wetLeft.data();
    float* const wr = wetRight.data();
    std::fill_n (wl, n, 0.0f);
    std::fill_n (wr, n, 0.0f);

    // 8. Early reflections.
    if (erActive)
    {
        float* const el = erInLeft.data();
        float* const er = erInRight.data();
        if (erSend.isSteady())
        {
            const float g = erSend.output;
            const Float4 g4 = g;
            int k = 0;
            for (; k + 4 <= n; k += 4)
            {
                store4 (g4 * load4 (dl + k), el + k);
                store4 (g4 * load4 (dr + k), er + k);
            }
            for (; k < n; ++k)
            {
                el[k] = g * dl[k];
                er[k] = g * dr[k];
            }
        }
        else
        {
            for (int k = 0; k < n; ++k)
            {
                const float g = erSend.next();
                el[k] = g * dl[k];
                er[k] = g * dr[k];
            }
        }
        early.process (el, er, channelMode, wl, wr, n);
    }
    else
    {
        erSend.jump();
    }

    // 5, 6, 9 and 10 go together below, sample by sample: the direct sound, the tail's shelves,
    // crossover and coherence mix, and the monitor and bypass stage. Their filters' chains of
    // dependent steps are independent of each other, so in one pass they overlap. What each
    // part does is decided once, before the piece.
    const auto sectionsOf = [] (const DirectChain& c)
    {
        return std::array { c.air.isActive(), ! c.firstStage.isIdentity(), ! c.firstStageDouble.isIdentity(),
                            ! c.secondStage.isIdentity() };
    };
    PiecePlan plan;
    plan.stereo = channelMode == 2;
    plan.leftSections = sectionsOf (directChains[0]);
    plan.rightSections = sectionsOf (directChains[1]);
    // Both channels' chains side by side when they run the same single-precision sections with
    // plain ramps.
    plan.directLanes = plan.stereo && ! highRate && plan.leftSections == plan.rightSections && ! plan.leftSections[2];
    plan.blend = ! bypassMix.isSilent();
    plan.plainOutput = ! plan.blend && monitorDirect.isSteady() && monitorWet.isSteady() && monitorMono.isSteady()
                       && monitorMono.output == 0.0f;

    // 9. Late tail: its input for the whole piece, then the two units a run at a time. A room
    // switch inside the piece loads the new room between the samples before and after it.
    if (tailActive)
    {
        const int switchAt = renderTailInput (dl, dr, n);
        plan.tail = true;
        plan.crossoverRamps = std::any_of (crossovers.begin(), crossovers.end(), [] (const CrossoverFilter& c) { return c.count > 0; });
        renderTailUnits (0, switchAt);
        finishPiece (0, switchAt, plan, outL, outR);
        if (switchAt < n)
        {
            applyRoomToTail();
            renderTailUnits (switchAt, n);
            finishPiece (switchAt, n, plan, outL, outR);
        }
    }
    else
    {
        tailSendLeft.jump();
        tailSendRight.jump();
        coherenceSame.jump();
        coherenceCross.jump();
        if (crossfadeMode != 0)
        {
            crossfadeMode = 0;
            crossfadeCount = 0;
            applyRoomToTail();
        }
        if (preDelayFadeLength != 0)
        {
            preDelayOld = preDelayNew;
            preDelayFadeCount = preDelayFadeLength = 0;
        }
        finishPiece (0, n, plan, outL, outR);
    }

    if (channelMode == 1)
    {
        directGain[1][0].jump();
        directGain[1][1].jump();
    }

    // 11.
    if (! plan.blend)
        bypassMix.jump();
}

int RoomEngine::renderTailInput (const float* dl, const float* dr, int n) noexcept
{
    constexpr double halfPi = std::numbers::pi / 2.0;
    float* const input = tailInput.data();
    float* const fade = tailFade.data();
    int switchAt = n;

    // No room change and a line long enough that no sample of the piece is written over before
    // it is read: the sends' gains are stepped first, then the piece goes
    // into the line and comes out delayed as runs. The same gains, sums and samples read as the
    // loop at the end.
    const int longestRead = std::max (preDelayNew, preDelayFadeLength != 0 ? preDelayOld : 0);
    if (crossfadeMode == 0 && ! (preDelayFadeLength == 0 && tailSendLeft.isSteady() && tailSendRight.isSteady())
        && longestRead + n <= preDelayLine.mask + 1)
    {
        float* const gainsL = sendGainsLeft.data();
        float* const gainsR = sendGainsRight.data();
        GainRamp::fillBoth (tailSendLeft, gainsL, tailSendRight, gainsR, n);

        float* __restrict const line = preDelayLine.buffer.data();
        const int mask = preDelayLine.mask;
        const int w = preDelayLine.writeIndex;
        for (int done = 0; done < n;)
        {
            const int at = (w + done) & mask;
            const int run = std::min (n - done, mask + 1 - at);
            int i = 0;
            for (; i + 4 <= run; i += 4)
            {
                const int k = done + i;
                store4 (load4 (gainsL + k) * load4 (dl + k) + load4 (gainsR + k) * load4 (dr + k), line + at + i);
            }
            for (; i < run; ++i)
            {
                const int k = done + i;
                line[at + i] = gainsL[k] * dl[k] + gainsR[k] * dr[k];
            }
            done += run;
        }
        preDelayLine.writeIndex = (w + n) & mask;
        std::fill_n (fade, n, 1.0f);

        int k = 0;
        for (; k < n && preDelayFadeLength != 0; ++k)
        {
            const int next = w + k + 1; // the write index after sample k
            const float f = float (preDelayFadeCount) / float (preDelayFadeLength);
            input[k] = (1.0f - f) * line[(next - preDelayOld) & mask] + f * line[(next - preDelayNew) & mask];
            if (++preDelayFadeCount >= preDelayFadeLength)
            {
                preDelayOld = preDelayNew;
                preDelayFadeCount = preDelayFadeLength = 0;
            }
        }
        for (int done = k; done < n;)
        {
            const int at = (w + done + 1 - preDelayNew) & mask;
            const int run = std::min (n - done, mask + 1 - at);
            std::copy_n (line + at, run, input + done);
            done += run;
        }
        return switchAt;
    }

    if (crossfadeMode == 0 && preDelayFadeLength == 0 && tailSendLeft.isSteady() && tailSendRight.isSteady())
    {
        // Settled sends and pre-delay, no room change: the loop below with its constants
        // read once and the line's state in registers.
        const float sendL = tailSendLeft.output, sendR = tailSendRight.output;
        float* __restrict const line = preDelayLine.buffer.data();
        const int mask = preDelayLine.mask, delay = preDelayNew;
        int w = preDelayLine.writeIndex;
        std::fill_n (fade, n, 1.0f);
        if (delay + n <= mask + 1)
        {
            // No sample of the piece is written over before it is read: the whole piece goes into
            // the line, then comes out delayed, each as runs up to the line's end.
            const auto runs = [mask] (int from, int count, auto&& work)
            {
                for (int done = 0; done < count;)
                {
                    const int at = (from + done) & mask;
                    const int run = std::min (count - done, mask + 1 - at);
                    work (at, done, run);
                    done += run;
                }
            };
            runs (w, n, [&] (int at, int k, int run)
            {
                int i = 0;
                for (; i + 4 <= run; i += 4)
                    store4 (sendL * load4 (dl + k + i) + sendR * load4 (dr + k + i), line + at + i);
                for (; i < run; ++i)
                    line[at + i] = sendL * dl[k + i] + sendR * dr[k + i];
            });
            runs (w + 1 - delay, n, [&] (int at, int k, int run) { std::copy_n (line + at, run, input + k); });
            preDelayLine.writeIndex = (w + n) & mask;
            return switchAt;
        }
        for (int k = 0; k < n; ++k)
        {
            line[w] = sendL * dl[k] + sendR * dr[k];
            w = (w + 1) & mask;
            input[k] = line[(w - delay) & mask];
        }
        preDelayLine.writeIndex = w;
        return switchAt;
    }

    for (int k = 0; k < n; ++k)
    {
        const float sendL = tailSendLeft.next();
        const float sendR = tailSendRight.next();
        preDelayLine.push (sendL * dl[k] + sendR * dr[k]);

        float x = 0.0f;
        if (preDelayFadeLength == 0)
        {
            x = preDelayLine.read (preDelayNew);
        }
        else
        {
            const float f = float (preDelayFadeCount) / float (preDelayFadeLength);
            x = (1.0f - f) * preDelayLine.read (preDelayOld) + f * preDelayLine.read (preDelayNew);
            if (++preDelayFadeCount >= preDelayFadeLength)
            {
                preDelayOld = preDelayNew;
                preDelayFadeCount = preDelayFadeLength = 0;
            }
        }

        float gainIn = 1.0f, gainOut = 1.0f;
        if (crossfadeMode == 1)
        {
            const int c = crossfadeCount;
            gainIn = float (std::cos (std::min (double (c) / double (crossfadeInLength), 1.0) * halfPi));
            gainOut = float (std::cos (double (c) * halfPi / double (crossfadeOutLength)));
            crossfadeCount = c + 1;
            if (crossfadeCount >= crossfadeOutLength)
            {
                switchAt = k; // the new room's units take this sample
                crossfadeMode = 2;
                crossfadeCount = 0;
                gainIn = gainOut = 0.0f;
            }
        }
        else if (crossfadeMode == 2)
        {
            const int c = crossfadeCount;
            gainIn = float (std::sin (double (c) * halfPi / double (crossfadeInLength)));
            crossfadeCount = c + 1;
            if (crossfadeCount >= crossfadeInLength)
            {
                crossfadeMode = 0;
                crossfadeCount = 0;
            }
        }

        input[k] = gainIn * x;
        fade[k] = gainOut;
    }
    return switchAt;
}

void RoomEngine::renderTailUnits (int from, int to) noexcept
{
    if (to > from)
    {
        tails[0].processBlock (tailInput.data() + from, tailOut0.data() + from, to - from);
        tails[1].processBlock (tailInput.data() + from, tailOut1.data() + from, to - from);
    }
}

namespace
{
    // The three crossover chains of the tail side by side in the lanes of four-float steps:
    // lane 0 the first unit's high pair, lane 1 the second's, lane 2 the mid's low pair (the
    // fourth lane is silent). Each stage is exactly CrossoverFilter::process without a ramp.
    struct CrossoverStage
    {
        Float4 g, k, h, s1, s2;
        Float4::mask_type lowPass;

        Float4 process (const Float4& x) noexcept
        {
            const Float4 band = h * (s1 + g * (x - s2));
            const Float4 low = s2 + g * band;
            s1 = 2.0f * band - s1;
            s2 = 2.0f * low - s2;
            Float4 out = x - k * band - low;
            std::experimental::where (lowPass, out) = low;
            return out;
        }
    };

    // crossovers index of each lane's first stage (the second follows it).
    constexpr std::array<std::size_t, 3> kCrossoverLanes { 2, 4, 0 };

    CrossoverStage crossoverStage (const std::array<CrossoverFilter, 6>& crossovers, std::size_t stage) noexcept
    {
        const auto lanes = [&] (auto field)
        {
            float v[4] {};
            for (std::size_t l = 0; l < 3; ++l)
                v[l] = field (crossovers[kCrossoverLanes[l] + stage]);
            return load4 (v);
        };
        CrossoverStage st;
        st.g = lanes ([] (const CrossoverFilter& c) { return c.g(); });
        st.k = lanes ([] (const CrossoverFilter& c) { return c.k(); });
        st.h = lanes ([] (const CrossoverFilter& c) { return c.h; });
        st.s1 = lanes ([] (const CrossoverFilter& c) { return c.s1; });
        st.s2 = lanes ([] (const CrossoverFilter& c) { return c.s2; });
        bool low[4] {};
        for (std::size_t l = 0; l < 3; ++l)
            low[l] = crossovers[kCrossoverLanes[l] + stage].mode == CrossoverFilter::lowPass;
        st.lowPass.copy_from (low, std::experimental::element_aligned);
        return st;
    }

    void keepCrossoverStage (std::array<CrossoverFilter, 6>& crossovers, std::size_t stage, const CrossoverStage& st) noexcept
    {
        for (std::size_t l = 0; l < 3; ++l)
        {
            crossovers[kCrossoverLanes[l] + stage].s1 = st.s1[l];
            crossovers[kCrossoverLanes[l] + stage].s2 = st.s2[l];
        }
    }

    // Both tail shelves as lanes 0 and 1 (transposed direct form II).
    struct ShelfLanes
    {
        Float4 b0, b1, b2, a1, a2, s1, s2;

        Float4 process (const Float4& x) noexcept
        {
            const Float4 y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };
} // namespace

void RoomEngine::finishPiece (int from, int to, const PiecePlan& plan, float* outL, float* outR) noexcept
{
    if (to <= from)
        return;
    if (plan.directLanes)
    {
        if (! plan.tail)
            return finishRun<false, false, true> (from, to, plan, outL, outR);
        if (plan.crossoverRamps)
            return finishRun<true, true, true> (from, to, plan, outL, outR);
        return finishRun<true, false, true> (from, to, plan, outL, outR);
    }
    if (! plan.tail)
        return finishRun<false, false, false> (from, to, plan, outL, outR);
    if (plan.crossoverRamps)
        return finishRun<true, true, false> (from, to, plan, outL, outR);
    finishRun<true, false, false> (from, to, plan, outL, outR);
}

template <bool withTail, bool crossoverRamps, bool directLanes>
void RoomEngine::finishRun (int from, int to, const PiecePlan& plan, float* outLeft, float* outRight) noexcept
{
    // The buffers never alias each other or the engine's state: with that said, the filters'
    // and ramps' states can stay in registers across the stores of a sample.
    const float* __restrict const dl = dryLeft.data();
    const float* __restrict const dr = dryRight.data();
    const float* __restrict const wl = wetLeft.data();
    const float* __restrict const wr = wetRight.data();
    float* __restrict const outL = outLeft;
    float* __restrict const outR = outRight;
    const float* __restrict const y0 = tailOut0.data();
    const float* __restrict const y1 = tailOut1.data();
    const float* __restrict const fade = tailFade.data();

    auto& left = directChains[0];
    auto& right = directChains[1];
    // A section with no ramp running at the start of the piece has none to step in it, and a
    // steady gain ramp gives its output unchanged: both are read once, not at every sample.
    const auto rampsOf = [] (const DirectChain& c)
    {
        return std::array { c.air.count > 0, c.firstStage.count > 0, c.firstStageDouble.count > 0, c.secondStage.count > 0 };
    };
    const std::array<std::array<bool, 4>, 2> ramping { rampsOf (left), rampsOf (right) };
    const auto through = [] (DirectChain& c, const std::array<bool, 4>& sections, const std::array<bool, 4>& ramps, float y) noexcept
    {
        if (sections[0])
            y = ramps[0] ? c.air.process (y) : c.air.processSettled (y);
        if (sections[1])
            y = ramps[1] ? c.firstStage.process (y) : c.firstStage.processSettled (y);
        if (sections[2])
            y = ramps[2] ? c.firstStageDouble.process (y) : c.firstStageDouble.processSettled (y);
        if (sections[3])
            y = ramps[3] ? c.secondStage.process (y) : c.secondStage.processSettled (y);
        return y;
    };
    const auto steadyOf = [] (const GainRamp& g) { return g.isSteady(); };
    const bool steadyDirect[2][2] { { steadyOf (directGain[0][0]), steadyOf (directGain[0][1]) },
                                    { steadyOf (directGain[1][0]), steadyOf (directGain[1][1]) } };
    const bool steadyCoherence[2] { steadyOf (coherenceSame), steadyOf (coherenceCross) };
    const auto gain = [] (GainRamp& g, bool steady) noexcept { return steady ? g.output : g.next(); };
    // Steady gains read once: the stores of a sample could otherwise be taken to change them.
    const float sameSteady = coherenceSame.output, crossSteady = coherenceCross.output;
    const float monitorDirectSteady = monitorDirect.output, monitorWetSteady = monitorWet.output;

    ShelfLanes shelves {};
    CrossoverStage first {}, second {};
    if constexpr (withTail && ! crossoverRamps)
    {
        const auto lanes = [this] (auto field)
        {
            float v[4] {};
            v[0] = field (tailShelves[0]);
            v[1] = field (tailShelves[1]);
            return load4 (v);
        };
        shelves = { lanes ([] (const TailShelf& t) { return t.coeffs.b0; }), lanes ([] (const TailShelf& t) { return t.coeffs.b1; }),
                    lanes ([] (const TailShelf& t) { return t.coeffs.b2; }), lanes ([] (const TailShelf& t) { return t.coeffs.a1; }),
                    lanes ([] (const TailShelf& t) { return t.coeffs.a2; }), lanes ([] (const TailShelf& t) { return t.s1; }),
                    lanes ([] (const TailShelf& t) { return t.s2; }) };
        first = crossoverStage (crossovers, 0);
        second = crossoverStage (crossovers, 1);
    }
    const float matchGain = tailMatchGain;

    // The two channels' chains as lanes 0 and 1 of each section, their four gains as the lanes
    // (left to left, left to right, right to left, right to right).
    SectionLanes<2> airLanes;
    SectionLanes<5> firstLanes, secondLanes;
    Float4 airState, firstS1, firstS2, secondS1, secondS2;
    GainLanes directGains;
    Float4 steadyGains;
    const bool gainsSteady = steadyDirect[0][0] && steadyDirect[0][1] && steadyDirect[1][0] && steadyDirect[1][1];
    const auto pair = [] (float a, float b) { return Float4 ([a, b] (auto i) { return i == 0 ? a : i == 1 ? b : 0.0f; }); };
    if constexpr (directLanes)
    {
        airLanes.load (left.air, right.air);
        firstLanes.load (left.firstStage, right.firstStage);
        secondLanes.load (left.secondStage, right.secondStage);
        airState = pair (left.air.state, right.air.state);
        firstS1 = pair (left.firstStage.s1, right.firstStage.s1);
        firstS2 = pair (left.firstStage.s2, right.firstStage.s2);
        secondS1 = pair (left.secondStage.s1, right.secondStage.s1);
        secondS2 = pair (left.secondStage.s2, right.secondStage.s2);
        directGains.load ({ &directGain[0][0], &directGain[0][1], &directGain[1][0], &directGain[1][1] });
        steadyGains = directGains.output;
    }
    const auto biquad = [] (const std::array<Float4, 5>& c, Float4& x, Float4& s1, Float4& s2) noexcept
    {
        const Float4 y = c[0] * x + s1;
        s1 = c[1] * x - c[3] * y + s2;
        s2 = c[2] * x - c[4] * y;
        x = y;
    };

    for (int k = from; k < to; ++k)
    {
        // 5, 6. Direct sound of each input channel, panned into both outputs.
        float directL = 0.0f, directR = 0.0f;
        if constexpr (directLanes)
        {
            Float4 y = pair (dl[k], dr[k]);
            if (plan.leftSections[0])
            {
                airLanes.next();
                y = airLanes.c[RampedOnePole::inputGain] * y + airLanes.c[RampedOnePole::pole] * airState;
                airState = y;
            }
            if (plan.leftSections[1])
            {
                firstLanes.next();
                biquad (firstLanes.c, y, firstS1, firstS2);
            }
            if (plan.leftSections[3])
            {
                secondLanes.next();
                biquad (secondLanes.c, y, secondS1, secondS2);
            }
            // Each channel's output times the gains from it: lanes (y0 g00, y0 g01, y1 g10, y1 g11).
            const Float4 spread ([&y] (auto i) { return y[i / 2]; });
            const Float4 panned = spread * (gainsSteady ? steadyGains : directGains.next());
            directL = panned[0] + panned[2];
            directR = panned[1] + panned[3];
        }
        else
        {
            const float y = through (left, plan.leftSections, ramping[0], dl[k]);
            directL = gain (directGain[0][0], steadyDirect[0][0]) * y;
            directR = gain (directGain[0][1], steadyDirect[0][1]) * y;
            if (plan.stereo)
            {
                const float z = through (right, plan.rightSections, ramping[1], dr[k]);
                directL += gain (directGain[1][0], steadyDirect[1][0]) * z;
                directR += gain (directGain[1][1], steadyDirect[1][1]) * z;
            }
        }

        // 9. The tail's shelves (only the second unit carries the room's calibration gain),
        // crossover and coherence mix, into the wet sum the reflections began.
        float wetL = wl[k], wetR = wr[k];
        if constexpr (withTail)
        {
            const float gainOut = fade[k];
            float e0 = 0.0f, e1 = 0.0f, h0 = 0.0f, h1 = 0.0f, low = 0.0f;
            if constexpr (crossoverRamps)
            {
                auto& s0 = tailShelves[0];
                auto& s1 = tailShelves[1];
                const auto shelf = [] (float x, const BiquadCoeffs& c, float& a, float& b) noexcept
                {
                    const float out = c.b0 * x + a;
                    a = c.b1 * x - c.a1 * out + b;
                    b = c.b2 * x - c.a2 * out;
                    return out;
                };
                e0 = gainOut * shelf (y0[k], s0.coeffs, s0.s1, s0.s2);
                e1 = gainOut * matchGain * shelf (y1[k], s1.coeffs, s1.s1, s1.s2);
                const float mid = (e0 + e1) * kMinus3dB;
                auto& c = crossovers;
                low = c[1].process (c[0].process (mid));
                h0 = c[3].process (c[2].process (e0));
                h1 = c[5].process (c[4].process (e1));
            }
            else
            {
                const Float4 in ([&] (auto i) { return i == 0 ? y0[k] : i == 1 ? y1[k] : 0.0f; });
                const Float4 gains ([&] (auto i) { return i == 0 ? gainOut : i == 1 ? gainOut * matchGain : 0.0f; });
                const Float4 e = gains * shelves.process (in);
                e0 = e[0];
                e1 = e[1];
                const float mid = (e0 + e1) * kMinus3dB;
                const Float4 x ([&] (auto i) { return i == 0 ? e0 : i == 1 ? e1 : i == 2 ? mid : 0.0f; });
                const Float4 bands = second.process (first.process (x));
                h0 = bands[0];
                h1 = bands[1];
                low = bands[2];
            }
            const float s = steadyCoherence[0] ? sameSteady : coherenceSame.next();
            const float c = steadyCoherence[1] ? crossSteady : coherenceCross.next();
            wetL += s * h0 + low + c * h1;
            wetR += c * h0 + low + s * h1;
        }

        // 10. Monitor modes and the bypass blend.
        if (plan.plainOutput)
        {
            // Settled monitor gains: the same sums with constant gains.
            outL[k] = monitorDirectSteady * directL + monitorWetSteady * wetL;
            outR[k] = monitorWetSteady * wetR + monitorDirectSteady * directR;
            continue;
        }

        const float d = monitorDirect.next();
        const float w = monitorWet.next();
        const float m = monitorMono.next();

        float leftOut = d * directL + w * wetL;
        float rightOut = w * wetR + d * directR;

        if (m != 0.0f)
        {
            const float mid = (leftOut + rightOut) * 0.5f;
            leftOut = leftOut + (mid - leftOut) * m;
            rightOut = rightOut + (mid - rightOut) * m;
        }

        if (plan.blend)
        {
            const float o = bypassMix.next();
            const float dryL = plan.stereo ? dl[k] : dl[k] * kMinus3dB;
            const float dryR = plan.stereo ? dr[k] : dl[k] * kMinus3dB;
            leftOut = (1.0f - o) * leftOut + o * dryL;
            rightOut = (1.0f - o) * rightOut + o * dryR;
        }

        outL[k] = leftOut;
        outR[k] = rightOut;
    }

    if constexpr (directLanes)
    {
        airLanes.keep (left.air, right.air);
        firstLanes.keep (left.firstStage, right.firstStage);
        secondLanes.keep (left.secondStage, right.secondStage);
        for (std::size_t c = 0; c < 2; ++c)
        {
            DirectChain& chain = directChains[c];
            if (plan.leftSections[0])
                chain.air.state = airState[c];
            if (plan.leftSections[1])
            {
                chain.firstStage.s1 = firstS1[c];
                chain.firstStage.s2 = firstS2[c];
            }
            if (plan.leftSections[3])
            {
                chain.secondStage.s1 = secondS1[c];
                chain.secondStage.s2 = secondS2[c];
            }
        }
        if (! gainsSteady)
            directGains.keep ({ &directGain[0][0], &directGain[0][1], &directGain[1][0], &directGain[1][1] });
    }

    if constexpr (withTail && ! crossoverRamps)
    {
        for (std::size_t i = 0; i < 2; ++i)
        {
            tailShelves[i].s1 = shelves.s1[i];
            tailShelves[i].s2 = shelves.s2[i];
        }
        keepCrossoverStage (crossovers, 0, first);
        keepCrossoverStage (crossovers, 1, second);
    }
}

} // namespace sennwick::engine
