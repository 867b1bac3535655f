#pragma once

#include "engine/CoefficientRamp.h"
#include "engine/FilterDesign.h"

namespace sennwick::engine
{

/** Double-precision biquad for low corner frequencies at high sample rates, where single
    precision loses the pole positions. Takes and gives floats; all arithmetic inside is
    double. Its ramps are always plain (they never interpolate). Audio thread, like the
    single-precision sections. */
struct RampedBiquadDouble : CoefficientRamp<double, 5>
{
    double s1 = 0.0, s2 = 0.0;

    RampedBiquadDouble() noexcept : CoefficientRamp ({ 1.0, 0.0, 0.0, 0.0, 0.0 }) {}

    static Values toArray (const BiquadCoeffsDouble& c) noexcept { return { c.b0, c.b1, c.b2, c.a1, c.a2 }; }

    void set (const BiquadCoeffsDouble& c) noexcept { setCoefficients (toArray (c)); }

    void rampTo (const BiquadCoeffsDouble& c, int length) noexcept { rampCoefficients (toArray (c), length); }

    BiquadCoeffsDouble coefficients() const noexcept { return { coeffs[0], coeffs[1], coeffs[2], coeffs[3], coeffs[4] }; }

    bool isIdentity() const noexcept { return count == 0 && coefficients().isIdentity(); }

    void clear() noexcept { s1 = s2 = 0.0; }

    float process (float input) noexcept
    {
        stepRamp();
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
