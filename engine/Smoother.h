#pragma once

#include <cmath>

namespace sennwick::engine
{

/** Two-stage one-pole smoother for one continuous parameter, stepped once per control block
    on the engine's audio thread. `value` is what the engine uses. */
struct Smoother
{
    float value = 0.0f;
    float target = 0.0f;
    float stage = 0.0f;
    float coefficient = 1.0f;
    float epsilon = 1.0e-6f;

    /** Sets the per-block coefficient for a time constant, at a control block of blockSize
        samples. */
    void configure (double sampleRate, int blockSize, double timeConstantSeconds) noexcept
    {
        coefficient = float (1.0 - std::exp (-double (blockSize) / (sampleRate * timeConstantSeconds)));
        epsilon = 1.0e-5f;
    }

    /** Value and first stage take the target at once. */
    void jump() noexcept { value = stage = target; }

    /** One control block; true when the smoother moved (also on the step that lands). */
    bool step() noexcept
    {
        if (value == target && stage == target)
            return false;

        if (std::abs (target - stage) <= epsilon)
            stage = target;
        else
            stage += (target - stage) * coefficient;

        if (std::abs (stage - value) <= epsilon && stage == target)
            value = target;
        else
            value += (stage - value) * coefficient;

        return true;
    }
};

} // namespace sennwick::engine
