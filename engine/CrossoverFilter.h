#pragma once

namespace sennwick::engine
{

/** Second-order state-variable section (trapezoidal integration) used in pairs as a
    fourth-order crossover band of the tail. With g = tan(pi fc / fs) and k = sqrt 2 it is
    a Butterworth section at fc. Audio thread. */
struct CrossoverFilter
{
    enum Mode : int { lowPass = 0, highPass = 1 };

    int mode = lowPass;
    float g = 0.0f, k = 1.4142135f, s1 = 0.0f, s2 = 0.0f;
    float h = 1.0f; // 1 / ((k + g) g + 1), recomputed only when g or k move
    float targetG = 0.0f, targetK = 1.4142135f, stepG = 0.0f, stepK = 0.0f;
    int count = 0;

    /** Moves g and k to new values over rampSamples samples, or at once when rampSamples <= 1. */
    void setTargets (float newG, float newK, int rampSamples) noexcept
    {
        targetG = newG;
        targetK = newK;

        if (rampSamples > 1)
        {
            stepG = (newG - g) / float (rampSamples);
            stepK = (newK - k) / float (rampSamples);
            count = rampSamples;
        }
        else
        {
            g = newG;
            k = newK;
            stepG = stepK = 0.0f;
            count = 0;
            h = 1.0f / ((k + g) * g + 1.0f);
        }
    }

    void clear() noexcept { s1 = s2 = 0.0f; }

    float process (float x) noexcept
    {
        if (count > 0)
        {
            if (--count == 0)
            {
                g = targetG;
                k = targetK;
            }
            else
            {
                g += stepG;
                k += stepK;
            }
            h = 1.0f / ((k + g) * g + 1.0f);
        }

        const float band = h * (s1 + g * (x - s2));
        const float low = s2 + g * band;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        return mode == lowPass ? low : x - k * band - low;
    }
};

} // namespace sennwick::engine
