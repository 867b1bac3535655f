#pragma once
#include <array>
#include <complex>
#include <cstdint>

namespace sennwick::peers
{
/** Turns one 1024-sample frame of a track into 40 band levels in dB on an ERB-rate scale from
    50 Hz to 12 kHz: Hann window, 1024-point FFT, power summed per band. The tables are built
    once; compute allocates nothing. One instance per hub, used by its worker thread only. */
class BandSpectrum
{
public:
    static constexpr int kFrameSize = 1024;
    static constexpr int kBands = 40;
    static constexpr float kFloorDb = -120.0f;

    BandSpectrum();

    /** Band levels of samples (kFrameSize of them) at sampleRate into out. */
    void compute (const float* samples, double sampleRate, float* out) noexcept;

    /** The frame the member copies its newest audio into before calling compute. */
    float* analysisBuffer() noexcept { return frame.data(); }

    /** The first and one-past-last FFT bin summed for band at sampleRate. */
    static void bandBins (int band, double sampleRate, int& lo, int& end) noexcept;

private:
    void fftRadix2() noexcept;

    std::array<float, kFrameSize> window {};
    std::array<std::complex<double>, kFrameSize> work {};
    std::array<std::complex<double>, kFrameSize / 2> twiddles {};
    std::array<float, kFrameSize> frame {};
    double binsRate = 0.0; // the sample rate binLo and binEnd were computed for
    std::array<int, kBands> binLo {}, binEnd {};
};
} // namespace sennwick::peers
