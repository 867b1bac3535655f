#pragma once

#include <array>
#include <vector>

namespace sennwick::bench
{

/** The yardstick of the engine benchmark: a plain 16-line feedback delay network with an
    orthonormal Hadamard feedback matrix, one-pole damping per line and delay lengths spread
    so that the lines do not alias in the cache. Stereo in, stereo out. */
class YardstickFdn
{
public:
    static constexpr int lineCount = 16;

    explicit YardstickFdn (double sampleRate);

    void process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

private:
    std::vector<float> memory; // all lines, one after another
    std::array<int, lineCount> start {}, length {}, position {};
    std::array<float, lineCount> state {}, gain {};
    float damping = 0.3f;
};

} // namespace sennwick::bench
