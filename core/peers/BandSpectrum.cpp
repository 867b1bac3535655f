/*
 * Converts a frame of 1024 samples into 40 levels in dB, one for each band of an ERB-rate scale.
 * The constructor fills the window and twiddle tables, which compute then uses to window the
 * samples, transform them in place and sum the bin powers of each band. Bin ranges are cached for
 * the last usable sample rate. Because compute overwrites that cache and the work array, calls on
 * one instance must not overlap.
 */
#include "core/peers/BandSpectrum.h"

#include <algorithm>
#include <cmath>

namespace sennwick::peers
{
namespace
{
    constexpr double kPi = 3.14159265358979323846;
    // A full-scale sine centred on a bin sums to this power over its window's main lobe.
    constexpr double kFullScalePower = 98304.0;

    double erbRate (double hz) noexcept { return 21.4 * std::log10 (1.0 + 0.00437 * hz); }
    double erbToHz (double e) noexcept { return (std::pow (10.0, e / 21.4) - 1.0) / 0.00437; }
} // namespace

BandSpectrum::BandSpectrum()
{
    for (int i = 0; i < kFrameSize; ++i)
        window[static_cast<std::size_t> (i)] = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * kPi * i / kFrameSize));
    for (int j = 0; j < kFrameSize / 2; ++j)
        twiddles[static_cast<std::size_t> (j)] = { std::cos (-2.0 * kPi * j / kFrameSize), std::sin (-2.0 * kPi * j / kFrameSize) };
}

void BandSpectrum::bandBins (int band, double sampleRate, int& lo, int& end) noexcept
{
    const double binWidth = sampleRate / kFrameSize;
    // 1.2185 and 53.44 are 1 + 0.00437 * hz at 50 Hz and 12 kHz, so these are the scale's two
    // ends.
    const double eLo = 21.4 * std::log10 (1.2185);
    const double eHi = 21.4 * std::log10 (53.44);
    const double lower = erbToHz (eLo + band * (eHi - eLo) / kBands);
    const double upper = erbToHz (eLo + (band + 1) * (eHi - eLo) / kBands);
    lo = static_cast<int> (std::floor (lower / binWidth + 0.5));
    const int hi = static_cast<int> (std::floor (upper / binWidth + 0.5));
    // DC and the Nyquist bin stay out, and each band gets at least one bin. At 48 kHz bands 1 and
    // 2 both round to an empty range starting at bin 2 or end at 3, so both read bin 2.
    lo = std::min (std::max (lo, 1), kFrameSize / 2 - 1);
    end = std::min (std::max (hi, lo + 1), kFrameSize / 2);
}

void BandSpectrum::fftRadix2() noexcept
{
    // Bit-reversed reordering, then butterflies of sizes 2, 4, ..., 1024.
    for (int i = 1, j = 0; i < kFrameSize; ++i)
    {
        int bit = kFrameSize >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // j is i with its ten bits reversed (1 pairs with 512); swapping only when i < j keeps a
        // pair from being swapped back.
        if (i < j)
            std::swap (work[static_cast<std::size_t> (i)], work[static_cast<std::size_t> (j)]);
    }
    for (int size = 2; size <= kFrameSize; size <<= 1)
    {
        const int half = size / 2;
        // The table holds the angles of the full size, so smaller sizes stride through it: size 4
        // uses entries 0 and 256.
        const int step = kFrameSize / size;
        for (int start = 0; start < kFrameSize; start += size)
            for (int k = 0; k < half; ++k)
            {
                auto& a = work[static_cast<std::size_t> (start + k)];
                auto& b = work[static_cast<std::size_t> (start + k + half)];
                const auto& w = twiddles[static_cast<std::size_t> (k * step)];
                // Written out: std::complex's operator* checks for infinities on every product.
                const double tr = w.real() * b.real() - w.imag() * b.imag();
                const double ti = w.real() * b.imag() + w.imag() * b.real();
                // b goes first because it needs the old a.
                b = { a.real() - tr, a.imag() - ti };
                a = { a.real() + tr, a.imag() + ti };
            }
    }
}

void BandSpectrum::compute (const float* samples, double sampleRate, float* out) noexcept
{
    for (int n = 0; n < kFrameSize; ++n)
        work[static_cast<std::size_t> (n)] = { static_cast<double> (window[static_cast<std::size_t> (n)] * samples[n]), 0.0 };
    fftRadix2();

    const bool usableRate = std::isfinite (sampleRate) && sampleRate > 0.0;
    // binsRate starts at 0, so the first usable rate always fills the cache.
    if (usableRate && sampleRate != binsRate)
    {
        for (int band = 0; band < kBands; ++band)
            bandBins (band, sampleRate, binLo[static_cast<std::size_t> (band)], binEnd[static_cast<std::size_t> (band)]);
        binsRate = sampleRate;
    }
    for (int band = 0; band < kBands; ++band)
    {
        int lo = 1, end = 2;
        if (usableRate)
        {
            lo = binLo[static_cast<std::size_t> (band)];
            end = binEnd[static_cast<std::size_t> (band)];
        }
        double power = 0.0;
        for (int k = lo; k < end; ++k)
            power += std::norm (work[static_cast<std::size_t> (k)]);
        // The added 1e-12 keeps the logarithm finite for silence and puts it at -120 dB.
        const auto dB = static_cast<float> (10.0 * std::log10 (power / kFullScalePower + 1e-12));
        out[band] = std::isfinite (dB) ? std::max (dB, kFloorDb) : kFloorDb;
    }
}
} // namespace sennwick::peers
