#include "engine/RoomEngine.h"
#include "engine/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

// The engine's per-sample audio work: direct sound, reflections and tail sends, the tail's
// crossover and coherence mix, the monitor modes and the bypass blend. Audio thread only.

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

float shelf (float x, BiquadCoeffs const& c, float& s1, float& s2) noexcept
{
    const float y = c.b0 * x + s1;
    s1 = c.b1 * x - c.a1 * y + s2;
    s2 = c.b2 * x - c.a2 * y;
    return y;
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

    // 4. Dry copies: the outputs may alias the inputs.
    float* const dl = dryLeft.data();
    float* const dr = dryRight.data();
    std::copy_n (inL, n, dl);
    if (inR != nullptr)
        std::copy_n (inR, n, dr);
    else
        std::fill_n (dr, n, 0.0f);

    // 5, 6. Direct sound of each input channel, panned into both outputs.
    float* const xl = directLeft.data();
    float* const xr = directRight.data();

    for (int c = 0; c < channelMode; ++c)
    {
        auto& chain = directChains[size_t (c)];
        const float* dry = c == 0 ? dl : dr;
        const bool runAir = chain.air.isActive();
        const bool runFirst = ! chain.firstStage.isIdentity();
        const bool runFirstDouble = ! chain.firstStageDouble.isIdentity();
        const bool runSecond = ! chain.secondStage.isIdentity();
        auto& toLeft = directGain[c][0];
        auto& toRight = directGain[c][1];

        for (int k = 0; k < n; ++k)
        {
            float y = dry[k];
            if (runAir)
                y = chain.air.process (y);
            if (runFirst)
                y = chain.firstStage.process (y);
            if (runFirstDouble)
                y = chain.firstStageDouble.process (y);
            if (runSecond)
                y = chain.secondStage.process (y);

            if (c == 0)
            {
                xl[k] = toLeft.next() * y;
                xr[k] = toRight.next() * y;
            }
            else
            {
                xl[k] += toLeft.next() * y;
                xr[k] += toRight.next() * y;
            }
        }
    }

    if (channelMode == 1)
    {
        directGain[1][0].jump();
        directGain[1][1].jump();
    }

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
            for (int k = 0; k < n; ++k)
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

    // 9. Late tail: its input for the whole piece, then the two units a run at a time. A room
    // switch inside the piece loads the new room between the samples before and after it.
    if (tailActive)
    {
        const int switchAt = renderTailInput (dl, dr, n);
        renderTailOutput (0, switchAt, wl, wr);
        if (switchAt < n)
        {
            applyRoomToTail();
            renderTailOutput (switchAt, n, wl, wr);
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
    }

    // 10. Monitor modes and the bypass blend.
    const bool blend = ! bypassMix.isSilent();
    const bool stereo = channelMode == 2;

    if (! blend && monitorDirect.isSteady() && monitorWet.isSteady() && monitorMono.isSteady()
        && monitorMono.output == 0.0f)
    {
        // Settled monitor gains: the same sums with constant gains.
        const float d = monitorDirect.output;
        const float w = monitorWet.output;
        for (int k = 0; k < n; ++k)
        {
            outL[k] = d * xl[k] + w * wl[k];
            outR[k] = w * wr[k] + d * xr[k];
        }
        bypassMix.jump();
        return;
    }

    for (int k = 0; k < n; ++k)
    {
        const float d = monitorDirect.next();
        const float w = monitorWet.next();
        const float m = monitorMono.next();

        float left = d * xl[k] + w * wl[k];
        float right = w * wr[k] + d * xr[k];

        if (m != 0.0f)
        {
            const float mid = (left + right) * 0.5f;
            left = left + (mid - left) * m;
            right = right + (mid - right) * m;
        }

        if (blend)
        {
            const float o = bypassMix.next();
            const float dryL = stereo ? dl[k] : dl[k] * kMinus3dB;
            const float dryR = stereo ? dr[k] : dl[k] * kMinus3dB;
            left = (1.0f - o) * left + o * dryL;
            right = (1.0f - o) * right + o * dryR;
        }

        outL[k] = left;
        outR[k] = right;
    }

    // 11.
    if (! blend)
        bypassMix.jump();
}

int RoomEngine::renderTailInput (const float* dl, const float* dr, int n) noexcept
{
    constexpr double halfPi = std::numbers::pi / 2.0;
    float* const input = tailInput.data();
    float* const fade = tailFade.data();
    int switchAt = n;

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

void RoomEngine::renderTailOutput (int from, int to, float* wl, float* wr) noexcept
{
    const int n = to - from;
    if (n <= 0)
        return;

    float* const y0 = tailOut0.data();
    float* const y1 = tailOut1.data();
    tails[0].processBlock (tailInput.data() + from, y0, n);
    tails[1].processBlock (tailInput.data() + from, y1, n);
    const float* const fade = tailFade.data() + from;

    // The shelves (and the fade) per sample; then each of the three crossover chains (the mid
    // through its low pair, each side through its high pair), in place: mid becomes the low
    // band, y0 and y1 their high bands.
    float* const mid = tailMid.data();
    auto& s0 = tailShelves[0];
    auto& s1 = tailShelves[1];
    for (int k = 0; k < n; ++k)
    {
        const float gainOut = fade[k];
        const float e0 = gainOut * shelf (y0[k], s0.coeffs, s0.s1, s0.s2);
        const float e1 = gainOut * tailMatchGain * shelf (y1[k], s1.coeffs, s1.s1, s1.s2);
        y0[k] = e0;
        y1[k] = e1;
        mid[k] = (e0 + e1) * kMinus3dB;
    }

    const bool crossoverRamps = std::any_of (crossovers.begin(), crossovers.end(), [] (const CrossoverFilter& c) { return c.count > 0; });
    if (crossoverRamps)
        for (int k = 0; k < n; ++k)
        {
            mid[k] = crossovers[1].process (crossovers[0].process (mid[k]));
            y0[k] = crossovers[3].process (crossovers[2].process (y0[k]));
            y1[k] = crossovers[5].process (crossovers[4].process (y1[k]));
        }
    else
        crossoverLanes (n);

    for (int k = 0; k < n; ++k)
    {
        const float low = mid[k], h0 = y0[k], h1 = y1[k];
        const float same = coherenceSame.next();
        const float cross = coherenceCross.next();
        wl[from + k] += same * h0 + low + cross * h1;
        wr[from + k] += cross * h0 + low + same * h1;
    }
}

void RoomEngine::crossoverLanes (int n) noexcept
{
    // The three chains side by side in the lanes of four-float steps (the fourth lane is
    // silent), each stage exactly as CrossoverFilter::process without a ramp.
    struct Stage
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
    const auto stageOf = [this] (std::size_t first)
    {
        const auto lane = [this, first] (auto field)
        {
            float v[4] {};
            for (std::size_t l = 0; l < 3; ++l)
                v[l] = field (crossovers[first + 2 * l]);
            return load4 (v);
        };
        Stage st;
        st.g = lane ([] (const CrossoverFilter& c) { return c.g; });
        st.k = lane ([] (const CrossoverFilter& c) { return c.k; });
        st.h = lane ([] (const CrossoverFilter& c) { return c.h; });
        st.s1 = lane ([] (const CrossoverFilter& c) { return c.s1; });
        st.s2 = lane ([] (const CrossoverFilter& c) { return c.s2; });
        bool low[4] {};
        for (std::size_t l = 0; l < 3; ++l)
            low[l] = crossovers[first + 2 * l].mode == CrossoverFilter::lowPass;
        st.lowPass.copy_from (low, std::experimental::element_aligned);
        return st;
    };
    Stage first = stageOf (0), second = stageOf (1);

    float* const rows[3] = { tailMid.data(), tailOut0.data(), tailOut1.data() };
    for (int k = 0; k < n; k += 4)
    {
        Float4 c0 = load4 (rows[0] + k), c1 = load4 (rows[1] + k), c2 = load4 (rows[2] + k), c3 = 0.0f;
        transpose4 (c0, c1, c2, c3);
        c0 = second.process (first.process (c0));
        if (k + 1 < n)
            c1 = second.process (first.process (c1));
        if (k + 2 < n)
            c2 = second.process (first.process (c2));
        if (k + 3 < n)
            c3 = second.process (first.process (c3));
        transpose4 (c0, c1, c2, c3);
        store4 (c0, rows[0] + k);
        store4 (c1, rows[1] + k);
        store4 (c2, rows[2] + k);
    }

    for (std::size_t l = 0; l < 3; ++l)
    {
        crossovers[2 * l].s1 = first.s1[l];
        crossovers[2 * l].s2 = first.s2[l];
        crossovers[2 * l + 1].s1 = second.s1[l];
        crossovers[2 * l + 1].s2 = second.s2[l];
    }
}

} // namespace sennwick::engine
