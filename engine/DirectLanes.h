#pragma once

#include "engine/CoefficientRamp.h"
#include "engine/GainRamp.h"
#include "engine/Simd.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace sennwick::engine
{

/** The coefficients of the same section of both input channels' direct chains as lanes 0 and 1
    of four-float steps (lanes 2 and 3 stay 0), stepped as each section's own plain ramp steps:
    a lane adds its step at each sample of its ramp but the last, which takes the target. Loaded
    at the start of a piece and kept back at its end. Interpolating ramps are not for lanes. */
template <std::size_t N>
struct SectionLanes
{
    std::array<Float4, N> c {}, target {};
    std::array<Float4, N> runStep {}; ///< the steps in the lanes that step, -0 elsewhere (x + -0 is x)
    std::array<Float4, N> step {};
    std::array<int, 2> left {}; ///< ramp samples each lane had left when the lanes were last looked at
    int plain = 0;              ///< samples from here on in which the stepping lanes only add their steps
    int ran = 0;                ///< samples since the lanes were last looked at
    bool ramping = false;

    void load (const CoefficientRamp<float, N>& l, const CoefficientRamp<float, N>& r) noexcept
    {
        const auto lanes = [] (float a, float b) { return Float4 ([a, b] (auto i) { return i == 0 ? a : i == 1 ? b : 0.0f; }); };
        for (std::size_t k = 0; k < N; ++k)
        {
            c[k] = lanes (l.coeffs[k], r.coeffs[k]);
            target[k] = lanes (l.targets[k], r.targets[k]);
            step[k] = lanes (l.steps[k], r.steps[k]);
        }
        left = { std::max (l.count, 0), std::max (r.count, 0) };
        ran = 0;
        plan();
    }

    /** One sample of both ramps, before the sample is filtered. */
    [[gnu::always_inline]] void next() noexcept
    {
        if (plain > 0)
        {
#pragma GCC unroll 5
            for (std::size_t k = 0; k < N; ++k)
                c[k] += runStep[k];
            --plain;
            ++ran;
        }
        else if (ramping)
            lastOfARamp();
    }

    void keep (CoefficientRamp<float, N>& l, CoefficientRamp<float, N>& r) noexcept
    {
        settle();
        for (std::size_t k = 0; k < N; ++k)
        {
            l.coeffs[k] = c[k][0];
            r.coeffs[k] = c[k][1];
        }
        l.count = left[0];
        r.count = left[1];
    }

private:
    void settle() noexcept
    {
        for (int& n : left)
            if (n > 0)
                n -= ran;
        ran = 0;
    }

    void plan() noexcept
    {
        ramping = left[0] > 0 || left[1] > 0;
        plain = 1 << 30;
        bool steps[4] {};
        for (std::size_t l = 0; l < 2; ++l)
            if (left[l] > 0)
            {
                plain = std::min (plain, left[l] - 1);
                steps[l] = left[l] > 1;
            }
        if (! ramping)
            plain = 0;
        Float4::mask_type stepping;
        stepping.copy_from (steps, std::experimental::element_aligned);
        for (std::size_t k = 0; k < N; ++k)
        {
            runStep[k] = -0.0f;
            std::experimental::where (stepping, runStep[k]) = step[k];
        }
    }

    // A sample in which a lane's ramp ends: that lane takes its target, the others step on.
    void lastOfARamp() noexcept
    {
        settle();
        bool ends[4] {};
        for (std::size_t l = 0; l < 2; ++l)
            ends[l] = left[l] == 1;
        Float4::mask_type ending;
        ending.copy_from (ends, std::experimental::element_aligned);
        for (std::size_t k = 0; k < N; ++k)
        {
            c[k] += runStep[k];
            std::experimental::where (ending, c[k]) = target[k];
        }
        for (int& n : left)
            n = std::max (n - 1, 0);
        plan();
    }
};

/** Four gain ramps as the lanes of four-float steps, each stepped exactly as GainRamp::next
    steps it. Loaded at the start of a piece and kept back at its end. */
struct GainLanes
{
    Float4 linear, step, target, output, coefficient;
    bool allRamping = false; ///< every lane's linear part ramps and none has reached its target

    void load (const std::array<const GainRamp*, 4>& ramps) noexcept
    {
        const auto lanes = [&ramps] (auto field) { return Float4 ([&] (auto i) { return field (*ramps[i]); }); };
        linear = lanes ([] (const GainRamp& g) { return g.linear; });
        step = lanes ([] (const GainRamp& g) { return g.step; });
        target = lanes ([] (const GainRamp& g) { return g.target; });
        output = lanes ([] (const GainRamp& g) { return g.output; });
        coefficient = lanes ([] (const GainRamp& g) { return g.coefficient; });
        allRamping = std::experimental::all_of (step != 0.0f);
    }

    /** One sample of every lane; returns the gains to apply. A steady lane (no step, the output
        on the linear value) comes out unchanged. */
    [[gnu::always_inline]] Float4 next() noexcept
    {
        using std::experimental::where;
        if (allRamping)
        {
            // While every lane ramps short of its target no lane can land: the outputs only
            // follow. The sample in which a lane reaches its target takes the full step below.
            const Float4 stepped = linear + step;
            const auto past = (step > 0.0f & stepped >= target) | (step < 0.0f & stepped <= target);
            if (std::experimental::none_of (past))
            {
                linear = stepped;
                output = output + (linear - output) * coefficient;
                return output;
            }
            allRamping = false;
        }
        where (step != 0.0f, linear) += step;
        const auto past = (step > 0.0f & linear >= target) | (step < 0.0f & linear <= target);
        where (past, linear) = target;
        where (past, step) = 0.0f;

        const Float4 followed = output + (linear - output) * coefficient;
        const auto lands = step == 0.0f
                           & (std::experimental::abs (linear - output)
                                  <= std::experimental::max (std::experimental::abs (linear), Float4 (1.0f)) * 1.0e-7f
                              | followed == output);
        output = followed;
        where (lands, output) = linear;
        return output;
    }

    void keep (const std::array<GainRamp*, 4>& ramps) const noexcept
    {
        for (std::size_t i = 0; i < 4; ++i)
        {
            ramps[i]->linear = linear[i];
            ramps[i]->step = step[i];
            ramps[i]->output = output[i];
        }
    }
};

} // namespace sennwick::engine
