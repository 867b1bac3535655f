#pragma once

#include <array>

namespace sennwick::engine
{

/** One microphone of a listener array. */
struct MicSpec
{
    double offset;  ///< metres along x from the listener position; negative is left
    double angle;   ///< degrees; 0 faces the stage along +y, positive turns towards +x
    double pattern; ///< 1 omni, 0.5 cardioid: response pattern + (1 - pattern) cos theta
};

/** One stereo listener array: microphone 0 feeds the left output, microphone 1 the right. */
struct ArraySpec
{
    const char* name;
    const char* description;
    std::array<MicSpec, 2> mics;
    float coherence; ///< inter-channel coherence of the late tail
    float crossover; ///< Hz, where the tail's coherence mix crosses over
};

inline constexpr int kArrayCount = 3;

/** The three arrays; the index is the array parameter. */
extern const std::array<ArraySpec, kArrayCount> kArraySpecs;

/** The array for an index, array 0 for one outside 0..2. */
const ArraySpec& arraySpecFor (int index) noexcept;

} // namespace sennwick::engine
