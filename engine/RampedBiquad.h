#pragma once

#include "engine/CoefficientRamp.h"
#include "engine/FilterDesign.h"

#include <array>

namespace sennwick::engine
{

/** Single-precision biquad (transposed direct form II) whose coefficients glide to
    new targets sample by sample. Audio thread: process and clear; control code on the
    same thread starts ramps. Coefficient order everywhere: b0, b1, b2, a1, a2. */
struct RampedBiquad : CoefficientRamp<float, 5>
{
    float s1 = 0.0f, s2 = 0.0f;

    RampedBiquad() noexcept : CoefficientRamp ({ 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }) {}

    static Values toArray (const BiquadCoeffs& c) noexcept { return { c.b0, c.b1, c.b2, c.a1, c.a2 }; }

    /** Sets the coefficients at once and stops any ramp. */
    void set (const BiquadCoeffs& c) noexcept { setCoefficients (toArray (c)); }

    /** Glides to c over length samples (at once when length < 1). */
    void rampTo (const BiquadCoeffs& c, int length) noexcept { rampCoefficients (toArray (c), length); }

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
};

} // namespace sennwick::engine
