/*
 * Adds up the samples the stems need and refuses what passes kLimit: addFile judges each file as
 * it comes, total the whole set afterwards.
 */
#include "standalone/StemBudget.h"

#include <algorithm>

namespace sennwick::standalone
{
namespace
{
bool fits (std::int64_t counter, std::int64_t n) noexcept
{
    // Subtracting from the limit keeps the check itself from overflowing.
    return n <= StemBudget::kLimit && counter <= StemBudget::kLimit - n;
}
} // namespace

StemBudget::Verdict StemBudget::addFile (int usedChannels, std::int64_t lengthUsed, std::int64_t lengthAfterResampling,
                                         bool resampled) noexcept
{
    const std::int64_t decodedAmount = usedChannels * (lengthUsed + kDecodePad);
    const std::int64_t resampledAmount = resampled ? usedChannels * lengthAfterResampling : 0;
    // Both sums are tested before either grows, so a refused file changes nothing.
    if (! fits (decodedSamples, decodedAmount) || ! fits (resampledSamples, resampledAmount))
        return Verdict::decodedTooLarge;

    decodedSamples += decodedAmount;
    resampledSamples += resampledAmount;
    longest = std::max (longest, lengthAfterResampling);
    channelSum += usedChannels;
    return Verdict::fits;
}

StemBudget::Verdict StemBudget::total() const noexcept
{
    if (decodedSamples + resampledSamples > kLimit)
        return Verdict::workingTooLarge;
    // Division avoids overflow in longest * channelSum: with a limit of 100 and a longest of 30, 3
    // channels pass and 4 don't.
    if (longest >= 1 && kLimit / longest < channelSum)
        return Verdict::paddingTooLarge;
    return Verdict::fits;
}
} // namespace sennwick::standalone
