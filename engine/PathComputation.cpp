/*
 * Stateless maths for directional gain, panning, the distance filter and loudness sums; results
 * depend on the arguments alone.
 */
#include "engine/PathComputation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sennwick::engine
{

double cardioidGain (double c) noexcept
{
    // The floor takes over below c = -0.8, so a source facing straight away (c = -1) still gives
    // 0.1, not 0.
    return std::max (0.5 * c + 0.5, 0.1);
}

std::pair<float, float> panGains (double pan) noexcept
{
    // The ends return exact zeros, which the rounded cosine of pi/2 would not, and also catch pans
    // beyond the range.
    if (pan <= -1.0)
        return { 1.0f, 0.0f };
    if (pan >= 1.0)
        return { 0.0f, 1.0f };
    if (pan == 0.0)
        return { 0.70710677f, 0.70710677f };
    const double theta = (pan + 1.0) * std::numbers::pi / 4.0;
    return { float (std::cos (theta)), float (std::sin (theta)) };
}

BiquadCoeffsDouble designNearFieldDouble (double r, double fs) noexcept
{
    // Written as a negation so that a NaN ratio also returns here.
    if (! (r > 1.0))
        return {};

    // Bilinear transform of (s + cz)(s + a) / ((s + cp)(s + e)). Gain is 1 at DC because cz / cp
    // and e / a are both 1/4; as r nears 1, a meets cp and e meets cz, so the filter fades to
    // unity.
    const double K = 2.0 * fs;
    const double cz = 343.0 / 2.4;
    const double cp = 343.0 / 0.6;
    const double a = cp / r;
    const double e = a / 4.0;
    const double D = (K + cp) * (K + e);
    return { (K + cz) * (K + a) / D,
             ((K + cz) * (a - K) + (cz - K) * (K + a)) / D,
             (cz - K) * (a - K) / D,
             ((K + cp) * (e - K) + (cp - K) * (e + K)) / D,
             (cp - K) * (e - K) / D };
}

BiquadCoeffs designNearField (double r, double fs) noexcept
{
    const BiquadCoeffsDouble d = designNearFieldDouble (r, fs);
    return { float (d.b0), float (d.b1), float (d.b2), float (d.a1), float (d.a2) };
}

double weightedLoudness (int channels, bool eco, const std::array<double, 8>& tailBandWeights, double wet,
                         double erTrimGain, double tailTrimGain, const std::array<BandEnergies, 2>& direct,
                         const std::array<BandEnergies, 2>& reflections, const std::array<double, 2>& tail) noexcept
{
    double sum = 0.0;
    for (std::size_t c = 0; c < std::size_t (std::clamp (channels, 1, 2)); ++c)
        for (std::size_t b = 0; b < 8; ++b)
        {
            // Gains are squared because the terms are energies; slot 8 stays out of the sum, as it
            // repeats the 1 kHz band.
            const double tailTerm = eco ? 0.0 : tailTrimGain * tailTrimGain * tailBandWeights[b] * tail[c];
            sum += kLoudnessWeights[b] * (direct[c][b] + wet * wet * (erTrimGain * erTrimGain * reflections[c][b] + tailTerm));
        }
    return sum;
}

double amplitudeToDb (double g) noexcept
{
    return 20.0 * std::log10 (std::max (g, 1e-12));
}

} // namespace sennwick::engine
