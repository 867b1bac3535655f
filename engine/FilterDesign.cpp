/*
 * Turns frequencies and decibel values into filter coefficients and evaluates the gain of such
 * filters. Frequencies first become a FrequencyPoint, and the overloads taking a sample rate only
 * build that point and pass it on, so a caller holding points gets the same result without the
 * trigonometry. Designs are computed in double and stored as float. The cosine integral at the end
 * stands on its own.
 */
#include "engine/FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sennwick::engine
{

FrequencyPoint frequencyPoint (double frequency, double sampleRate) noexcept
{
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double c1 = std::cos (w), s1 = std::sin (w);
    // The double angle comes from cos 2w = 2 cos² w - 1 and sin 2w = 2 sin w cos w, which saves
    // two trigonometric calls.
    return { c1, s1, 2.0 * c1 * c1 - 1.0, 2.0 * s1 * c1 };
}

FrequencyPoint shelfCorner (double frequency, double sampleRate) noexcept
{
    // At 48 kHz the limit is 21600 Hz. It keeps the corner below half the sample rate, where the
    // sine, and with it the shelf's bandwidth term, would vanish.
    return frequencyPoint (std::min (0.45 * sampleRate, frequency), sampleRate);
}

FrequencyPoint airCutoff (double frequency, double sampleRate) noexcept
{
    return frequencyPoint (std::min (0.49 * sampleRate, frequency), sampleRate);
}

void designShelf (BiquadCoeffs& out, double sampleRate, double frequency, double gainDb, bool lowShelf) noexcept
{
    if (gainDb == 0.0)
    {
        out = BiquadCoeffs {};
        return;
    }
    designShelf (out, shelfCorner (frequency, sampleRate), gainDb, lowShelf);
}

void designShelf (BiquadCoeffs& out, const FrequencyPoint& corner, double gainDb, bool lowShelf) noexcept
{
    if (gainDb == 0.0)
    {
        out = BiquadCoeffs {};
        return;
    }

    // A is the square root of the shelf's linear gain: +6 dB gives A = 1.413, and the shelf
    // settles at A² = 1.995.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double cs = corner.c1;
    const double sn = corner.s1;
    const double alpha = sn / std::sqrt (2.0);
    const double q = 2.0 * std::sqrt (A) * alpha;

    double b0, b1, b2, a1, a2;

    if (lowShelf)
    {
        // Low shelf: the gain is A² at 0 Hz and 1 at half the sample rate. Dividing by a0 here
        // gives the normalised form the structs expect.
        const double a0 = (A + 1.0) + (A - 1.0) * cs + q;
        b0 = A * ((A + 1.0) - (A - 1.0) * cs + q) / a0;
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs) / a0;
        b2 = A * ((A + 1.0) - (A - 1.0) * cs - q) / a0;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs) / a0;
        a2 = ((A + 1.0) + (A - 1.0) * cs - q) / a0;
    }
    else
    {
        // High shelf: the low shelf with the sign of the cosine terms turned, so the gain is 1 at
        // 0 Hz and A² at half the sample rate.
        const double a0 = (A + 1.0) - (A - 1.0) * cs + q;
        b0 = A * ((A + 1.0) + (A - 1.0) * cs + q) / a0;
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs) / a0;
        b2 = A * ((A + 1.0) + (A - 1.0) * cs - q) / a0;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs) / a0;
        a2 = ((A + 1.0) - (A - 1.0) * cs - q) / a0;
    }

    out = { float (b0), float (b1), float (b2), float (a1), float (a2) };
}

void designAirLowpass (OnePoleCoeffs& out, double cutoff, double sampleRate, double lossDb) noexcept
{
    if (! (lossDb > 1e-4))
    {
        out = OnePoleCoeffs {};
        return;
    }
    designAirLowpass (out, airCutoff (cutoff, sampleRate), lossDb);
}

void designAirLowpass (OnePoleCoeffs& out, const FrequencyPoint& cutoff, double lossDb) noexcept
{
    // Written as a negated comparison so that NaN takes this branch too. It also keeps f, a
    // divisor below, away from zero.
    if (! (lossDb > 1e-4))
    {
        out = OnePoleCoeffs {};
        return;
    }

    // Squaring out the condition gives f a² - B a + f = 0. The roots multiply to 1, so the smaller
    // one is the stable pole. A loss of 3.01 dB at c = 0 gives v = 0.5, B = 2, a = 0.268 and b =
    // 0.732.
    const double v = std::pow (10.0, -lossDb / 10.0);
    const double c = cutoff.c1;
    const double f = 1.0 - v;
    const double B = 2.0 * (1.0 - c * v);
    // The smaller root of |(1 - a) / (1 - a e^-jw)|^2 = v.
    double a = (B - std::sqrt (std::max (B * B - 4.0 * f * f, 0.0))) / (2.0 * f);
    a = std::clamp (a, 0.0, 0.9995);
    // The clamp keeps the pole inside the unit circle, and b = 1 - a holds the gain at 0 Hz at 1.
    out.a = float (a);
    out.b = float (1.0 - a);
}

namespace
{
    // |N|^2 / |D|^2 at e^-jw.
    template <typename Coeffs>
    double magnitudeOf (const Coeffs& c, const FrequencyPoint& at) noexcept
    {
        // The imaginary parts are summed without their minus sign, since they are only squared.
        // The floor under the denominator prevents a division by zero when a pole lies on the unit
        // circle.
        const double c1 = at.c1, s1 = at.s1, c2 = at.c2, s2 = at.s2;
        const double nr = double (c.b0) + double (c.b1) * c1 + double (c.b2) * c2;
        const double ni = double (c.b1) * s1 + double (c.b2) * s2;
        const double dr = 1.0 + double (c.a1) * c1 + double (c.a2) * c2;
        const double di = double (c.a1) * s1 + double (c.a2) * s2;
        return std::sqrt ((nr * nr + ni * ni) / std::max (dr * dr + di * di, 1e-30));
    }
} // namespace

double biquadMagnitude (const BiquadCoeffs& c, double frequency, double sampleRate) noexcept
{
    return magnitudeOf (c, frequencyPoint (frequency, sampleRate));
}

double biquadMagnitudeDouble (const BiquadCoeffsDouble& c, double frequency, double sampleRate) noexcept
{
    return magnitudeOf (c, frequencyPoint (frequency, sampleRate));
}

double biquadMagnitude (const BiquadCoeffs& c, const FrequencyPoint& at) noexcept { return magnitudeOf (c, at); }

double biquadMagnitudeDouble (const BiquadCoeffsDouble& c, const FrequencyPoint& at) noexcept { return magnitudeOf (c, at); }

double onePoleMagnitude (const OnePoleCoeffs& c, double frequency, double sampleRate) noexcept
{
    return onePoleMagnitude (c, frequencyPoint (frequency, sampleRate));
}

double onePoleMagnitude (const OnePoleCoeffs& c, const FrequencyPoint& at) noexcept
{
    const double a = c.a;
    return double (c.b) / std::sqrt (std::max (1.0 - 2.0 * a * at.c1 + a * a, 1e-30));
}

double cosineIntegral (double x) noexcept
{
    // Power series: Euler's constant + ln x + the sum of (-x²)^k / (2k (2k)!). For x = 1 it starts
    // 0.5772 - 0.25 + 0.0104 and ends near 0.3374.
    if (x < 16.0)
    {
        constexpr double euler = 0.5772156649015329;
        const double x2 = x * x;
        double term = 1.0;
        double sum = 0.0;

        for (int k = 1; k <= 79; ++k)
        {
            // term holds (-x²)^k / (2k)! and is carried from one k to the next, so no factorial is
            // ever formed on its own.
            term = term * (-x2) / (double (2 * k - 1) * double (2 * k));
            const double contribution = term / double (2 * k);
            sum += contribution;

            if (std::abs (contribution) < std::abs (sum) * 1e-17 + 1e-300)
                break;
        }

        return euler + std::log (x) + sum;
    }

    // From 16 on an asymptotic expansion in 1/x² takes over, since the series' terms grow large
    // and cancel. At x = 16 the first dropped sine term is about 6e-7, and it shrinks as x grows.
    const double u = 1.0 / x;
    const double v = u * u;
    return std::sin (x) * u * (1.0 - 2.0 * v + 24.0 * v * v - 720.0 * v * v * v)
         - std::cos (x) * v * (1.0 - 6.0 * v + 120.0 * v * v - 5040.0 * v * v * v);
}

} // namespace sennwick::engine
