/*
 * Checks the filter building blocks one at a time. Design functions turn a frequency and a gain or
 * loss into coefficients, and magnitude functions read the response straight from those
 * coefficients without running audio. The ramped sections take such coefficients and move to them
 * over a given number of process calls. The crossover and the delay line are tested by the samples
 * they return.
 */
#include "engine/CrossoverFilter.h"
#include "engine/DelayLine.h"
#include "engine/FilterDesign.h"
#include "engine/RampedBiquad.h"
#include "engine/RampedBiquadDouble.h"
#include "engine/RampedOnePole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

using namespace sennwick::engine;

namespace
{
constexpr double fs = 48000.0;
}

TEST (FilterDesign, ZeroDbShelfIsExactIdentity)
{
    for (bool low : { true, false })
    {
        // Starts from arbitrary coefficients to show that the design overwrites the five values
        // even when there is nothing to filter.
        BiquadCoeffs c { 0.3f, 0.2f, 0.1f, 0.4f, 0.5f };
        designShelf (c, fs, 1000.0, 0.0, low);
        EXPECT_EQ (c, BiquadCoeffs {});
        EXPECT_DOUBLE_EQ (biquadMagnitude (c, 123.0, fs), 1.0);
        EXPECT_DOUBLE_EQ (biquadMagnitude (c, 20000.0, fs), 1.0);
    }
}

TEST (FilterDesign, ShelvesReachTheirGainAtTheFarEnd)
{
    // As an amplitude, -4.77 dB is 10^(-0.2385), or about 0.577.
    const double gain = std::pow (10.0, -4.77 / 20.0);
    BiquadCoeffs high, low;
    designShelf (high, fs, 2500.0, -4.77, false);
    designShelf (low, fs, 2500.0, -4.77, true);

    EXPECT_NEAR (biquadMagnitude (high, 20.0, fs), 1.0, 1e-3);
    // The tolerance is wider close to the Nyquist frequency of 24 kHz than at the low end.
    EXPECT_NEAR (biquadMagnitude (high, 23000.0, fs), gain, 5e-3);
    EXPECT_NEAR (biquadMagnitude (low, 20.0, fs), gain, 1e-3);
    EXPECT_NEAR (biquadMagnitude (low, 23000.0, fs), 1.0, 5e-3);
}

TEST (FilterDesign, ShelfAboveLimitIsDesignedAtLimit)
{
    BiquadCoeffs limited, above;
    designShelf (limited, fs, 0.45 * fs, 6.0, false);
    // 0.49 * 48000 = 23520 Hz lies above the limit of 21600 Hz, so both calls must give the same
    // coefficients exactly.
    designShelf (above, fs, 0.49 * fs, 6.0, false);
    EXPECT_EQ (limited, above);
}

TEST (FilterDesign, AirLowpassIdentityForNegligibleLoss)
{
    // No loss, too little to matter, a negative loss and NaN must all leave the signal untouched.
    for (double loss : { 0.0, 1e-4, -3.0, std::numeric_limits<double>::quiet_NaN() })
    {
        OnePoleCoeffs c { 0.5f, 0.5f };
        designAirLowpass (c, 8000.0, fs, loss);
        EXPECT_EQ (c.a, 0.0f);
        EXPECT_EQ (c.b, 1.0f);
    }

    OnePoleCoeffs huge;
    // A loss of 500 dB is beyond what one pole should attempt, so the coefficient stops at 0.9995,
    // short of 1.
    designAirLowpass (huge, 8000.0, fs, 500.0);
    EXPECT_FLOAT_EQ (huge.a, 0.9995f);
}

TEST (FilterDesign, AirLowpassMeetsItsLossAtCutoff)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double loss : { 0.01, 0.5, 3.0, 12.0 })
        {
            OnePoleCoeffs c;
            designAirLowpass (c, 8000.0, rate, loss);
            const double h = onePoleMagnitude (c, 8000.0, rate);
            // A loss in dB is a power ratio here: 3 dB gives 10^(-0.3) = 0.501 for the squared
            // magnitude.
            EXPECT_NEAR (h * h, std::pow (10.0, -loss / 10.0), 2e-6) << rate << " " << loss;
        }
}

TEST (FilterDesign, IdentityMagnitudeIsOne)
{
    for (double f : { 0.0, 10.0, 1000.0, 23999.0 })
    {
        EXPECT_DOUBLE_EQ (biquadMagnitude (BiquadCoeffs {}, f, fs), 1.0);
        EXPECT_DOUBLE_EQ (biquadMagnitudeDouble (BiquadCoeffsDouble {}, f, fs), 1.0);
    }
}

TEST (FilterDesign, CosineIntegralFormsAgreeAtSixteen)
{
    // Just below 16 the series runs, at 16 the asymptotic form; Ci is smooth across.
    const double below = cosineIntegral (std::nextafter (16.0, 0.0));
    const double at = cosineIntegral (16.0);
    EXPECT_NEAR (below, at, 1e-6);
    EXPECT_NEAR (at, -0.0142001901, 1e-6); // Ci(16)

    // A few known values from the series side.
    EXPECT_NEAR (cosineIntegral (1.0), 0.3374039229, 1e-9);
    EXPECT_NEAR (cosineIntegral (0.5), -0.1777840788, 1e-9);
    EXPECT_NEAR (cosineIntegral (10.0), -0.0454564330, 1e-9);
}

TEST (RampedSections, RampOfLengthOneLandsAtOnce)
{
    RampedBiquad bq;
    const BiquadCoeffs target { 0.5f, 0.1f, 0.2f, -0.3f, 0.1f };
    bq.rampTo (target, 1);
    // One processed sample uses up the ramp. The count of remaining steps is then zero and the
    // coefficients equal the target exactly.
    bq.process (0.0f);
    EXPECT_EQ (bq.coefficients(), target);
    EXPECT_EQ (bq.count, 0);

    RampedOnePole op;
    op.rampTo ({ 0.4f, 0.6f }, 1);
    op.process (0.0f);
    EXPECT_EQ (op.coefficients(), (OnePoleCoeffs { 0.4f, 0.6f }));
}

TEST (RampedSections, InterpolatedRampFollowsLineAndLandsExactly)
{
    constexpr int L = 7;
    const BiquadCoeffs start { 0.9f, 0.3f, -0.2f, 0.1f, 0.05f };
    const BiquadCoeffs target { 0.123f, -0.77f, 0.31f, -0.456f, 0.2f };

    RampedBiquad bq;
    bq.interpolate = true;
    bq.set (start);
    bq.rampTo (target, L);

    RampedOnePole op;
    op.interpolate = true;
    op.set ({ 0.1f, 0.9f });
    op.rampTo ({ 0.7f, 0.3f }, L);

    // After k samples the coefficients must lie k/7 of the way along the line. The first step of
    // the first coefficient gives 0.9 - 0.777 / 7 = 0.789.
    for (int k = 1; k <= L; ++k)
    {
        bq.process (0.0f);
        op.process (0.0f);
        const double m = double (k) / L;
        // The last step is left to the exact checks after the loop, where nearly equal is not
        // enough.
        if (k < L)
        {
            EXPECT_FLOAT_EQ (bq.coeffs[0], float (0.9f + (0.123f - 0.9f) * m));
            EXPECT_FLOAT_EQ (bq.coeffs[3], float (0.1f + (-0.456f - 0.1f) * m));
            EXPECT_FLOAT_EQ (op.a(), float (0.1f + (0.7f - 0.1f) * m));
        }
    }

    EXPECT_EQ (bq.coefficients(), target);
    EXPECT_EQ (op.coefficients(), (OnePoleCoeffs { 0.7f, 0.3f }));
    EXPECT_TRUE (! bq.isIdentity());
}

TEST (RampedSections, SteppedRampLandsExactlyOnTarget)
{
    // A thousand additions of a rounded step would miss the target by a little, so exact equality
    // requires the last step to set the target itself.
    const BiquadCoeffsDouble target { 0.99, -1.97, 0.98, -1.96, 0.97 };
    RampedBiquadDouble d;
    d.rampTo (target, 1000);
    for (int i = 0; i < 1000; ++i)
        d.process (0.0f);
    EXPECT_EQ (d.coefficients(), target);

    RampedBiquad s;
    s.rampTo ({ 0.3f, 0.2f, 0.1f, 0.05f, 0.01f }, 333);
    for (int i = 0; i < 333; ++i)
        s.process (0.0f);
    EXPECT_EQ (s.coefficients(), (BiquadCoeffs { 0.3f, 0.2f, 0.1f, 0.05f, 0.01f }));
}

TEST (RampedSections, DoubleSectionMatchesSinglePrecisionFilter)
{
    BiquadCoeffs c;
    designShelf (c, fs, 300.0, 6.0, true);
    RampedBiquad s;
    s.set (c);
    RampedBiquadDouble d;
    // The float coefficients are widened as they are, so the two sections differ in arithmetic
    // precision and not in design.
    d.set ({ c.b0, c.b1, c.b2, c.a1, c.a2 });

    for (int i = 0; i < 256; ++i)
    {
        const float x = i == 0 ? 1.0f : 0.0f;
        EXPECT_NEAR (s.process (x), d.process (x), 1e-5);
    }
}

TEST (CrossoverFilter, LinkwitzRileyBandsSumFlat)
{
    for (double fc : { 150.0, 300.0 })
    {
        // The tangent is the usual prewarping of the bilinear transform, which keeps the crossover
        // at the wanted frequency after discretisation.
        const float g = float (std::tan (std::numbers::pi * fc / fs));
        CrossoverFilter lp1, lp2, hp1, hp2;
        // A ramp of one sample puts the targets in force at the first input. 1.4142135 is the
        // damping of a second-order Butterworth section, and two of these in series form one
        // Linkwitz-Riley band.
        for (auto* f : { &lp1, &lp2, &hp1, &hp2 })
            f->setTargets (g, 1.4142135f, 1);
        hp1.mode = hp2.mode = CrossoverFilter::highPass;

        constexpr int n = 1 << 14;
        std::vector<double> sum (n);
        for (int i = 0; i < n; ++i)
        {
            const float x = i == 0 ? 1.0f : 0.0f;
            // Stores the impulse response of the low and the high band added together.
            sum[size_t (i)] = double (lp2.process (lp1.process (x))) + double (hp2.process (hp1.process (x)));
        }

        for (double f : { 20.0, 100.0, fc, 1000.0, 5000.0, 15000.0 })
        {
            std::complex<double> h;
            // A discrete Fourier sum at one frequency. The magnitude must be 1 although the phase
            // turns through the crossover, so only the absolute value is checked. The 16384
            // samples, about 0.34 s, let the response die away first.
            for (int i = 0; i < n; ++i)
                h += sum[size_t (i)] * std::polar (1.0, -2.0 * std::numbers::pi * f * i / fs);
            EXPECT_NEAR (std::abs (h), 1.0, 1e-3) << fc << " " << f;
        }
    }
}

TEST (CrossoverFilter, RampLandsOnTargets)
{
    CrossoverFilter f;
    f.setTargets (0.1f, 1.0f, 1);
    // No sample runs between the two calls, so the first ramp is still pending when the second
    // replaces it. After 64 samples the second targets must hold exactly.
    f.setTargets (0.3f, 1.4142135f, 64);
    for (int i = 0; i < 64; ++i)
        f.process (0.0f);
    EXPECT_EQ (f.g(), 0.3f);
    EXPECT_EQ (f.k(), 1.4142135f);
}

TEST (DelayLine, PowerOfTwoAndReadBack)
{
    DelayLine line;
    // A request for 100 is rounded up to 128, which lets the mask 127 wrap an index with a bitwise
    // and.
    line.resize (100);
    EXPECT_EQ (line.size(), 128);
    EXPECT_EQ (line.mask, 127);
    // 300 pushes go round the 128 slots more than twice. Reading n back then gives 300 - n, so 1
    // is the newest value, 299, and 100 gives 200.
    for (int i = 0; i < 300; ++i)
        line.push (float (i));
    EXPECT_EQ (line.read (1), 299.0f);
    EXPECT_EQ (line.read (100), 200.0f);
    line.clear();
    EXPECT_EQ (line.writeIndex, 0);
    EXPECT_EQ (line.read (5), 0.0f);
}
