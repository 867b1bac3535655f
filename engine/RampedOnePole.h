#pragma once

#include "engine/FilterDesign.h"

namespace sennwick::engine
{

/** One-pole section whose coefficients glide to new targets sample by sample.
    Audio thread: process and clear; control code (same thread) starts ramps. */
struct RampedOnePole
{
    float a = 0.0f, b = 1.0f, state = 0.0f;
    float targetA = 0.0f, targetB = 1.0f;
    float stepA = 0.0f, stepB = 0.0f;
    float startA = 0.0f, startB = 1.0f;
    int count = 0, total = 0;
    bool interpolate = false;

    /** Sets the coefficients at once and stops any ramp. */
    void set (const OnePoleCoeffs& c) noexcept
    {
        a = targetA = c.a;
        b = targetB = c.b;
        stepA = stepB = 0.0f;
        count = total = 0;
    }

    /** Glides to c over length samples (at once when length < 1). */
    void rampTo (const OnePoleCoeffs& c, int length) noexcept
    {
        if (length < 1)
        {
            set (c);
            return;
        }

        targetA = c.a;
        targetB = c.b;
        count = length;

        if (interpolate)
        {
            startA = a;
            startB = b;
            total = length;
        }
        else
        {
            stepA = (targetA - a) / float (length);
            stepB = (targetB - b) / float (length);
        }
    }

    OnePoleCoeffs coefficients() const noexcept { return { a, b }; }

    /** True while the section changes the signal (a ramp runs or the pole is not 0). */
    bool isActive() const noexcept { return count > 0 || a != 0.0f; }

    void clear() noexcept { state = 0.0f; }

    float process (float x) noexcept
    {
        stepRamp();
        return processSettled (x);
    }

    /** process() for a section with no ramp running (count 0): nothing to step. */
    float processSettled (float x) noexcept
    {
        const float y = b * x + a * state;
        state = y;
        return y;
    }

    void stepRamp() noexcept
    {
        if (count <= 0)
            return;

        const int c = count--;

        if (count == 0)
        {
            a = targetA;
            b = targetB;
        }
        else if (interpolate)
        {
            const double m = double (total - c + 1) / double (total);
            a = float (double (startA) + (double (targetA) - double (startA)) * m);
            b = float (double (startB) + (double (targetB) - double (startB)) * m);
        }
        else
        {
            a += stepA;
            b += stepB;
        }
    }
};

} // namespace sennwick::engine
