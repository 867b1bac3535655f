#pragma once

#include "engine/CoefficientRamp.h"
#include "engine/FilterDesign.h"

#include <cstddef>

namespace sennwick::engine
{

/** One-pole section whose coefficients glide to new targets sample by sample.
    Audio thread: process and clear; control code (same thread) starts ramps. */
struct RampedOnePole : CoefficientRamp<float, 2>
{
    /** Where a (the pole) and b (the input gain) sit among the coefficients. */
    static constexpr std::size_t pole = 0, inputGain = 1;

    float state = 0.0f;

    RampedOnePole() noexcept : CoefficientRamp ({ 0.0f, 1.0f }) {}

    /** Sets the coefficients at once and stops any ramp. */
    void set (const OnePoleCoeffs& c) noexcept { setCoefficients ({ c.a, c.b }); }

    /** Glides to c over length samples (at once when length < 1). */
    void rampTo (const OnePoleCoeffs& c, int length) noexcept { rampCoefficients ({ c.a, c.b }, length); }

    float a() const noexcept { return coeffs[pole]; }
    float b() const noexcept { return coeffs[inputGain]; }

    OnePoleCoeffs coefficients() const noexcept { return { a(), b() }; }

    /** True while the section changes the signal (a ramp runs or the pole is not 0). */
    bool isActive() const noexcept { return count > 0 || a() != 0.0f; }

    void clear() noexcept { state = 0.0f; }

    float process (float x) noexcept
    {
        stepRamp();
        return processSettled (x);
    }

    /** process() for a section with no ramp running (count 0): nothing to step. */
    float processSettled (float x) noexcept
    {
        const float y = b() * x + a() * state;
        state = y;
        return y;
    }
};

} // namespace sennwick::engine
