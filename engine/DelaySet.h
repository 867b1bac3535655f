#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sennwick::engine
{

/** The delay lengths of one late-tail unit for one room and output channel, in samples. */
struct DelaySet
{
    std::array<int, 16> longLengths {};
    std::array<int, 16> shortLengths {};
    std::array<int, 4> diffuserLengths {};
    float loopCoefficient = 0.5f;     ///< coefficient of the in-line all-passes
    float diffuserCoefficient = 0.6f; ///< coefficient of the diffusers
};

/** Built-in line lengths at 48 kHz: per room, channel 0 long, channel 0 short, channel 1
    long, channel 1 short. The channel-0 rows are what generateDelaySet gives at 48 kHz;
    the channel-1 rows are used as they stand. */
extern const std::array<std::array<std::array<int, 16>, 4>, 6> kTailDelayPrimes;

/** The set a tail unit runs on: the table's lengths scaled to the rate (kept distinct
    within a row) and the generated diffuser lengths. Message thread (prepare); allocates. */
DelaySet makeDelaySet (std::uint32_t room, double sampleRate, int channel);

/** Line and diffuser lengths generated from the room's acoustics: primes near a
    geometric spread, none taken twice (for channel 1 none of channel 0's either).
    Message thread; allocates. */
DelaySet generateDelaySet (std::uint32_t room, double sampleRate, int channel);

bool isPrime (int n) noexcept;

/** The prime nearest to target not yet in used (flags indexed by value), searching
    upwards first at each distance; marks it used. Gives the rounded target, unmarked,
    when nothing is found within 4000 steps. */
int nearestUnusedPrime (double target, std::vector<bool>& used);

} // namespace sennwick::engine
