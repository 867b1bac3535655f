#pragma once

// Coefficient designs shared by the room engine's filter sections. All of them
// are pure functions, allocation-free and safe on any thread; the engine calls
// them at control rate.

namespace sennwick::engine
{

/** Biquad coefficients normalised so that a0 = 1. The default is the identity. */
struct BiquadCoeffs
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    bool isIdentity() const noexcept { return b0 == 1.0f && b1 == 0.0f && b2 == 0.0f && a1 == 0.0f && a2 == 0.0f; }
    bool operator== (const BiquadCoeffs&) const = default;
};

/** The same five coefficients in double precision. */
struct BiquadCoeffsDouble
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    bool isIdentity() const noexcept { return b0 == 1.0 && b1 == 0.0 && b2 == 0.0 && a1 == 0.0 && a2 == 0.0; }
    bool operator== (const BiquadCoeffsDouble&) const = default;
};

/** One-pole low-pass y = b x + a y[n-1]; the default is the identity. */
struct OnePoleCoeffs
{
    float a = 0.0f, b = 1.0f;

    bool operator== (const OnePoleCoeffs&) const = default;
};

/** cos and sin of w = 2 pi f / fs and of 2w: all that designing or evaluating a section at one
    frequency needs. The engine keeps the points of its fixed frequencies from prepare, so its
    control updates spend no time on trigonometry. */
struct FrequencyPoint
{
    double c1 = 1.0, s1 = 0.0, c2 = 1.0, s2 = 0.0;
};

FrequencyPoint frequencyPoint (double frequency, double sampleRate) noexcept;

/** The corner point designShelf uses for a frequency (limited to 0.45 fs). */
FrequencyPoint shelfCorner (double frequency, double sampleRate) noexcept;

/** The cutoff point designAirLowpass uses for a frequency (limited to 0.49 fs). */
FrequencyPoint airCutoff (double frequency, double sampleRate) noexcept;

/** Shelf with slope 1 at frequency (limited to 0.45 fs); exactly the identity at 0 dB. */
void designShelf (BiquadCoeffs& out, double sampleRate, double frequency, double gainDb, bool lowShelf) noexcept;

void designShelf (BiquadCoeffs& out, const FrequencyPoint& corner, double gainDb, bool lowShelf) noexcept;

/** One-pole low-pass whose power gain at cutoff is 10^(-lossDb/10); the identity for a
    negligible (or NaN) loss. */
void designAirLowpass (OnePoleCoeffs& out, double cutoff, double sampleRate, double lossDb) noexcept;
void designAirLowpass (OnePoleCoeffs& out, const FrequencyPoint& cutoff, double lossDb) noexcept;

/** Linear magnitude of a biquad at a frequency. */
double biquadMagnitude (const BiquadCoeffs& c, double frequency, double sampleRate) noexcept;
double biquadMagnitudeDouble (const BiquadCoeffsDouble& c, double frequency, double sampleRate) noexcept;
double biquadMagnitude (const BiquadCoeffs& c, const FrequencyPoint& at) noexcept;
double biquadMagnitudeDouble (const BiquadCoeffsDouble& c, const FrequencyPoint& at) noexcept;

/** Linear magnitude of a one-pole low-pass at a frequency. */
double onePoleMagnitude (const OnePoleCoeffs& c, double frequency, double sampleRate) noexcept;
double onePoleMagnitude (const OnePoleCoeffs& c, const FrequencyPoint& at) noexcept;

/** The cosine integral Ci(x) for x > 0. */
double cosineIntegral (double x) noexcept;

} // namespace sennwick::engine
