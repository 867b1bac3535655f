#pragma once

#include "engine/CoefficientRamp.h"

#include <cstddef>

namespace sennwick::engine
{

/** Second-order state-variable section (trapezoidal integration) used in pairs as a
    fourth-order crossover band of the tail. With g = tan(pi fc / fs) and k = sqrt 2 it is
    a Butterworth section at fc. Its two coefficients are g and k. Audio thread. */
struct CrossoverFilter : CoefficientRamp<float, 2>
{
    enum Mode : int { lowPass = 0, highPass = 1 };

    int mode = lowPass;
    float s1 = 0.0f, s2 = 0.0f;
    float h = 1.0f; // 1 / ((k + g) g + 1), recomputed only when g or k move

    CrossoverFilter() noexcept : CoefficientRamp ({ 0.0f, 1.4142135f }) {}

    float g() const noexcept { return coeffs[0]; }
    float k() const noexcept { return coeffs[1]; }

    /** Moves g and k to new values over rampSamples samples, or at once when rampSamples <= 1. */
    void setTargets (float newG, float newK, int rampSamples) noexcept
    {
        if (rampSamples > 1)
        {
            rampCoefficients ({ newG, newK }, rampSamples);
        }
        else
        {
            setCoefficients ({ newG, newK });
            updateH();
        }
    }

    void clear() noexcept { s1 = s2 = 0.0f; }

    float process (float x) noexcept
    {
        if (ramping())
        {
            stepRamp();
            updateH();
        }

        const float band = h * (s1 + g() * (x - s2));
        const float low = s2 + g() * band;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        return mode == lowPass ? low : x - k() * band - low;
    }

private:
    void updateH() noexcept { h = 1.0f / ((k() + g()) * g() + 1.0f); }
};

} // namespace sennwick::engine
