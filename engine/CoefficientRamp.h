#pragma once

#include <array>
#include <cstddef>

namespace sennwick::engine
{

/** The coefficients of a filter section and their glide to new targets, one step per sample,
    shared by every ramped section of the engine. A plain ramp adds a fixed step per sample; an
    interpolating ramp (sample rates above 96 kHz, where the steps of a long ramp would drift)
    computes start + (target - start) x fraction in double instead. Either lands exactly on the
    targets at its last sample. Audio thread; control code on the same thread starts ramps. */
template <typename T, std::size_t N>
struct CoefficientRamp
{
    using Values = std::array<T, N>;

    Values coeffs; ///< in force
    Values targets;
    Values starts; ///< of an interpolating ramp
    Values steps {}; ///< of a plain ramp
    int count = 0; ///< samples of the ramp still to come
    int total = 0; ///< samples of an interpolating ramp
    bool interpolate = false;

    explicit constexpr CoefficientRamp (const Values& identity) noexcept
        : coeffs (identity), targets (identity), starts (identity)
    {
    }

    /** True while a ramp runs. */
    bool ramping() const noexcept { return count > 0; }

    /** Sets the coefficients at once and stops any ramp. */
    void setCoefficients (const Values& c) noexcept
    {
        coeffs = targets = c;
        steps = {};
        count = total = 0;
    }

    /** Glides to c over length samples (at once when length < 1). */
    void rampCoefficients (const Values& c, int length) noexcept
    {
        if (length < 1)
        {
            setCoefficients (c);
            return;
        }

        targets = c;
        count = length;

        if (interpolate)
        {
            starts = coeffs;
            total = length;
        }
        else
        {
            for (std::size_t i = 0; i < N; ++i)
                steps[i] = (targets[i] - coeffs[i]) / T (length);
        }
    }

    /** One sample of the ramp, before the sample is filtered. */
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
            for (std::size_t i = 0; i < N; ++i)
                coeffs[i] = T (double (starts[i]) + (double (targets[i]) - double (starts[i])) * m);
        }
        else
        {
#pragma GCC unroll 5
            for (std::size_t i = 0; i < N; ++i)
                coeffs[i] += steps[i];
        }
    }
};

} // namespace sennwick::engine
