#pragma once

#include <algorithm>
#include <cmath>

namespace sennwick::engine
{

/** A per-sample gain: a linear ramp towards a target, followed by a 1 ms one-pole whose
    output is the gain actually applied. Stepped on the engine's audio thread. */
struct GainRamp
{
    float linear = 0.0f;
    float step = 0.0f;
    float target = 0.0f;
    float output = 0.0f;
    float coefficient = 1.0f;

    /** The one-pole coefficient of a 1 ms follower at this rate. */
    void configure (double sampleRate) noexcept
    {
        coefficient = float (1.0 - std::exp (-1.0 / (0.001 * sampleRate)));
    }

    /** One sample; returns the gain to apply. The linear part stops on its target, so a ramp
        that is not settled in time never runs past it. */
    float next() noexcept
    {
        if (step != 0.0f)
            return nextRamping();
        if (output == linear)
            return output;
        return follow();
    }

    /** n samples of next() into out (which holds no ramp's state: the ramp works on a copy). */
    void fill (float* out, int n) noexcept
    {
        GainRamp r = *this;
        int k = 0;
        while (k < n && r.step != 0.0f)
            out[k++] = r.nextRamping();
        for (; k < n; ++k)
        {
            if (r.output == r.linear)
            {
                std::fill_n (out + k, n - k, r.output);
                break;
            }
            out[k] = r.follow();
        }
        *this = r;
    }

    /** fill() of two ramps, their steps side by side while both ramp (two chains of dependent
        steps that overlap). */
    static void fillBoth (GainRamp& a, float* outA, GainRamp& b, float* outB, int n) noexcept
    {
        GainRamp ra = a, rb = b;
        int k = 0;
        if ((ra.step > 0.0f || ra.step < 0.0f) && (rb.step > 0.0f || rb.step < 0.0f))
        {
            // Both ramp, each in one direction: the test for its target is one comparison, and
            // the steps stay until one of them gets there.
            const bool upA = ra.step > 0.0f, upB = rb.step > 0.0f;
            for (; k < n; ++k)
            {
                const float linearA = ra.linear + ra.step, linearB = rb.linear + rb.step;
                if ((upA ? linearA >= ra.target : linearA <= ra.target) || (upB ? linearB >= rb.target : linearB <= rb.target))
                    break; // that sample as nextRamping() takes it, below
                ra.linear = linearA;
                rb.linear = linearB;
                ra.output = ra.output + (ra.linear - ra.output) * ra.coefficient;
                rb.output = rb.output + (rb.linear - rb.output) * rb.coefficient;
                outA[k] = ra.output;
                outB[k] = rb.output;
            }
        }
        for (; k < n && ra.step != 0.0f && rb.step != 0.0f; ++k)
        {
            outA[k] = ra.nextRamping();
            outB[k] = rb.nextRamping();
        }
        a = ra;
        b = rb;
        a.fill (outA + k, n - k);
        b.fill (outB + k, n - k);
    }

    /** Starts a linear ramp to newTarget over length samples from where the ramp is now
        (not from its previous target), so a change that arrives before the last one settled
        does not jump. */
    void rampTo (float newTarget, int length) noexcept
    {
        target = newTarget;
        step = (newTarget - linear) / float (std::max (length, 1));
    }

    /** The linear part lands on the target; the output follows by its one-pole. */
    void settle() noexcept
    {
        linear = target;
        step = 0.0f;
    }

    /** Everything lands on the target at once. */
    void jump() noexcept
    {
        linear = output = target;
        step = 0.0f;
    }

    /** Everything lands on newTarget at once. */
    void jumpTo (float newTarget) noexcept
    {
        target = newTarget;
        jump();
    }

    /** Linear value, target and output are all exactly 0. */
    bool isSilent() const noexcept { return linear == 0.0f && target == 0.0f && output == 0.0f; }

    /** Not moving: no step and the output on the linear value. */
    bool isSteady() const noexcept { return step == 0.0f && output == linear; }

private:
    // A sample while the linear part ramps: until it stops, the output only follows it.
    float nextRamping() noexcept
    {
        linear += step;
        if ((step > 0.0f && linear >= target) || (step < 0.0f && linear <= target))
        {
            linear = target;
            step = 0.0f;
            return follow();
        }
        output = output + (linear - output) * coefficient;
        return output;
    }

    // A sample of the follower once the linear part has stopped.
    float follow() noexcept
    {
        // In single precision the 1 ms follower stalls about 1e-6 short of its value, above
        // the snap tolerance; a follower that no longer moves has landed too.
        const float followed = output + (linear - output) * coefficient;
        if (std::abs (linear - output) <= std::max (std::abs (linear), 1.0f) * 1.0e-7f || followed == output)
            output = linear;
        else
            output = followed;
        return output;
    }
};

} // namespace sennwick::engine
