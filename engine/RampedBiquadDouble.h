#pragma once

#include "engine/FilterDesign.h"

#include <array>
#include <cstddef>

namespace sennwick::engine
{

/** Double-precision biquad for low corner frequencies at high sample rates, where single
    precision loses the pole positions. Takes and gives floats; all arithmetic inside is
    double. Audio thread, like the single-precision sections. */
struct RampedBiquadDouble
{
    std::array<double, 5> coeffs { 1.0, 0.0, 0.0, 0.0, 0.0 };
    double s1 = 0.0, s2 = 0.0;
    std::array<double, 5> targets { 1.0, 0.0, 0.0, 0.0, 0.0 };
    std::array<double, 5> steps {};
    int count = 0;

    static std::array<double, 5> toArray (const BiquadCoeffsDouble& c) noexcept { return { c.b0, c.b1, c.b2, c.a1, c.a2 }; }

    void set (const BiquadCoeffsDouble& c) noexcept
    {
        coeffs = targets = toArray (c);
        steps = {};
        count = 0;
    }

    void rampTo (const BiquadCoeffsDouble& c, int length) noexcept
    {
        if (length < 1)
        {
            set (c);
            return;
        }

        targets = toArray (c);
        count = length;
        for (std::size_t i = 0; i < 5; ++i)
            steps[i] = (targets[i] - coeffs[i]) / double (length);
    }

    BiquadCoeffsDouble coefficients() const noexcept { return { coeffs[0], coeffs[1], coeffs[2], coeffs[3], coeffs[4] }; }

    bool isIdentity() const noexcept { return count == 0 && coefficients().isIdentity(); }

    void clear() noexcept { s1 = s2 = 0.0; }

    float process (float input) noexcept
    {
        if (count > 0)
        {
            if (--count == 0)
                coeffs = targets;
            else
                for (std::size_t i = 0; i < 5; ++i)
                    coeffs[i] += steps[i];
        }
        return processSettled (input);
    }

    /** process() for a section with no ramp running (count 0): nothing to step. */
    float processSettled (float input) noexcept
    {
        const double x = input;
        const double y = coeffs[0] * x + s1;
        s1 = coeffs[1] * x - coeffs[3] * y + s2;
        s2 = coeffs[2] * x - coeffs[4] * y;
        return float (y);
    }
};

} // namespace sennwick::engine
