#pragma once
#include <cstdint>

namespace sennwick::standalone
{
/** The memory budgets of one load, in float samples, each limited to 2^28 (1 GiB of floats):
    what the decode buffers hold, what the resampled copies hold, and the padded timeline. The
    whole load is checked against them before any sample is decoded. */
class StemBudget
{
public:
    static constexpr std::int64_t kLimit = std::int64_t (1) << 28;
    /** Samples of silence after every decode buffer, for the resampler's last taps. */
    static constexpr std::int64_t kDecodePad = 512;

    enum class Verdict
    {
        fits,
        decodedTooLarge,   // one file, or all of them, above the session budget
        workingTooLarge,   // decode buffers and resampled copies together above the budget
        paddingTooLarge,   // the longest stem times all channels above the budget
    };

    /** Counts one file in, unless it does not fit (then nothing changes). resampled says
        whether the file needs another rate: a file at the device rate keeps its decode buffer
        as its samples, so only a resampled one adds a second copy. */
    Verdict addFile (int usedChannels, std::int64_t lengthUsed, std::int64_t lengthAfterResampling, bool resampled) noexcept;

    /** The checks on all the files together, after the last addFile. */
    Verdict total() const noexcept;

    std::int64_t decoded() const noexcept { return decodedSamples; }
    std::int64_t resampled() const noexcept { return resampledSamples; }

private:
    std::int64_t decodedSamples = 0;
    std::int64_t resampledSamples = 0;
    std::int64_t longest = 0;
    std::int64_t channelSum = 0;
};
} // namespace sennwick::standalone
