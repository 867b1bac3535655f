#pragma once

#include "engine/FilterDesign.h"

#include <array>
#include <cstddef>

namespace sennwick::engine
{

/** Single-precision biquad (transposed direct form II) whose coefficients glide to
    new targets sample by sample. Audio thread: process and clear; control code on the
    same thread starts ramps. */
struct RampedBiquad
{
    // Coefficient order everywhere: b0, b1, b2, a1, a2.
    std::array<float, 5> coeffs { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    float s1 = 0.0f, s2 = 0.0f;
    std::array<float, 5> targets { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    std::array<float, 5> starts { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    std::array<float, 5> steps {};
    int count = 0, total = 0;
    bool interpolate = false;

    static std::array<float, 5> toArray (const BiquadCoeffs& c) noexcept { return { c.b0, c.b1, c.b2, c.a1, c.a2 }; }

    /** Sets the coefficients at once and stops any ramp. */
    void set (const BiquadCoeffs& c) noexcept
    {
        coeffs = targets = toArray (c);
        steps = {};
        count = total = 0;
    }

    /** Glides to c over length samples (at once when length < 1). */
    void rampTo (const BiquadCoeffs& c, int length) noexcept
    {
        if (length < 1)
        {
            set (c);
            return;
        }

        targets = toArray (c);
        count = length;

        if (interpolate)
        {
            starts = coeffs;
            total = length;
        }
        else
        {
            for (int i = 0; i < 5; ++i)
                steps[std::size_t (i)] = (targets[std::size_t (i)] - coeffs[std::size_t (i)]) / float (length);
        }
    }

    BiquadCoeffs coefficients() const noexcept { return { coeffs[0], coeffs[1], coeffs[2], coeffs[3], coeffs[4] }; }

    bool isIdentity() const noexcept { return count == 0 && coefficients().isIdentity(); }

    void clear() noexcept { s1 = s2 = 0.0f; }

    float process (float x) noexcept
    {
        stepRamp();
        return processSettled (x);
    }

    /** process() for a section with no ramp running (count 0): nothing to step. */
    float processSettled (float x) noexcept
    {
        const float y = coeffs[0] * x + s1;
        s1 = coeffs[1] * x - coeffs[3] * y + s2;
        s2 = coeffs[2] * x - coeffs[4] * y;
        return y;
    }

    void stepRamp() noexcept
    {
        if (count <= 0)
            return;

        const int c = count--;

        if (count == 0)
        {
            coeffs = targets;
        }
        else if (interpolate)
        {
            const double m = double (total - c + 1) / double (total);
            for (std::size_t i = 0; i < 5; ++i)
                coeffs[i] = float (double (starts[i]) + (double (targets[i]) - double (starts[i])) * m);
        }
        else
        {
            for (std::size_t i = 0; i < 5; ++i)
                coeffs[i] += steps[i];
        }
    }
};

} // namespace sennwick::engine
