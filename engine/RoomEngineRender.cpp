#include "engine/RoomEngine.h"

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

    auto& s0 = tailShelves[0];
    auto& s1 = tailShelves[1];
    for (int k = 0; k < n; ++k)
    {
        const float gainOut = fade[k];
        const float e0 = gainOut * shelf (y0[k], s0.coeffs, s0.s1, s0.s2);
        const float e1 = gainOut * tailMatchGain * shelf (y1[k], s1.coeffs, s1.s1, s1.s2);

        const float mid = (e0 + e1) * kMinus3dB;
        const float low = crossovers[1].process (crossovers[0].process (mid));
        const float h0 = crossovers[3].process (crossovers[2].process (e0));
        const float h1 = crossovers[5].process (crossovers[4].process (e1));

        const float same = coherenceSame.next();
        const float cross = coherenceCross.next();
        wl[from + k] += same * h0 + low + cross * h1;
        wr[from + k] += cross * h0 + low + same * h1;
    }
}

} // namespace sennwick::engine
