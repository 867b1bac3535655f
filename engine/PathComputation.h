#pragma once

// Value types and pure helpers of the engine's path computation (placement, direct path,
// reflections and level bookkeeping). RoomEngine::recompute and its steps, which use them,
// are in RoomEnginePaths.cpp.

#include "engine/FilterDesign.h"
#include "engine/Point3.h"

#include <array>
#include <cstddef>
#include <utility>

namespace sennwick::engine
{

/** Analysis band centres (63 Hz .. 8 kHz). */
inline constexpr std::array<double, 8> kAnalysisBands { 63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };

/** Upper limit of the extra tail pre-delay, ms. */
inline constexpr double kMaxPreDelayMs = 30.0;

/** Power weights of the analysis bands (K-weighting at each band centre). */
inline constexpr std::array<double, 8> kLoudnessWeights { 0.5415, 0.8457, 0.9654, 1.0098, 1.1743, 2.0283, 2.4934, 2.5348 };

/** Where a source and the listener stand, and the pans of the input channels. */
struct SourcePlacement
{
    Point3 listener {};
    Point3 source {};
    std::array<Point3, 2> channelPositions {};
    std::array<double, 2> channelPans {};
    double distance = 0.0;
    double frontDistance = 0.0;
    double azimuthDeg = 0.0;
};

/** max(0.5 c + 0.5, 0.1). */
double cardioidGain (double c) noexcept;

/** Which way a source faces: outward towards its side wall, inward towards the centre. */
struct SourceAim
{
    Point3 outward {};
    Point3 inward {};
    double outwardWeight = 0.5;

    /** The source's directional gain towards unit direction v. */
    double gainTowards (const Point3& v) const noexcept
    {
        return cardioidGain (v.dot (inward)) * (1.0 - outwardWeight) + cardioidGain (v.dot (outward)) * outwardWeight;
    }
};

/** Energy of one reflection unit: total, distance-weighted, per input channel, per octave band. */
struct UnitEnergy
{
    double total = 0.0;
    double distanceWeighted = 0.0;
    std::array<double, 2> channel {};
    std::array<double, 7> band {}; ///< 125 Hz .. 8 kHz
};

/** Energy at the eight analysis bands, then the 1 kHz energy again (the broadband figure). */
using BandEnergies = std::array<double, 9>;
inline constexpr std::size_t kBroadbandSlot = 8;

/** The level-lock reference: the same source at the front centre of the stage. */
struct LevelLockReference
{
    std::array<float, 9> key {};
    std::array<BandEnergies, 2> directReference {};
    std::array<BandEnergies, 2> reflectionReference {};
    std::array<double, 2> tailReference {};
    double referenceLoudness = 0.0;
};

/** Constant-power pan, -1 left .. 1 right -> (left, right). */
std::pair<float, float> panGains (double pan) noexcept;

/** Dip of the low end as a source moves back (ratio of distance to front distance). */
BiquadCoeffsDouble designNearFieldDouble (double ratio, double sampleRate) noexcept;
BiquadCoeffs designNearField (double ratio, double sampleRate) noexcept;

/** K-weighted loudness of direct, reflections and tail over the present input channels. */
double weightedLoudness (int channels, bool eco, const std::array<double, 8>& tailBandWeights, double wet,
                         double erTrimGain, double tailTrimGain, const std::array<BandEnergies, 2>& direct,
                         const std::array<BandEnergies, 2>& reflections, const std::array<double, 2>& tail) noexcept;

/** dB of an amplitude, floored at 1e-12. */
double amplitudeToDb (double g) noexcept;

} // namespace sennwick::engine
