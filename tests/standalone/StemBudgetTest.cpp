/*
 * Checks how a session's sample memory is counted, with sizes chosen close to the limit. Each file
 * is offered to a budget through addFile, which can refuse it on the running sums. total is asked
 * last, because padding to the longest stem can be judged only once the files are known. No audio
 * is read here: a file is just its channel count and lengths.
 */
#include "standalone/StemBudget.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sennwick::standalone;
using Verdict = StemBudget::Verdict;

namespace
{
struct File
{
    int channels;
    std::int64_t length, resampledLength;
    bool resampled;
};

/** The first verdict that is not fits: from addFile, in file order, then from total. */
Verdict judge (const std::vector<File>& files)
{
    StemBudget budget;
    for (const auto& f : files)
        if (const auto v = budget.addFile (f.channels, f.length, f.resampledLength, f.resampled); v != Verdict::fits)
            return v;
    return budget.total();
}
} // namespace

TEST (StemBudget, Verdicts)
{
    constexpr std::int64_t m26 = std::int64_t (1) << 26, m25 = std::int64_t (1) << 25;
    // 0.91875 is 44100 / 48000, so 2^25 samples become 36,521,830. For two stereo files,
    // 134,219,776 decoded plus 146,087,320 resampled is 280,307,096, over 2^28 = 268,435,456,
    // though neither sum alone is.
    const std::int64_t at48From44 = (std::int64_t) (m25 / 0.91875);
    struct Case
    {
        std::vector<File> files;
        Verdict expected;
        const char* what;
    };
    const Case cases[] = {
        { { { 2, m26, m26, false } }, Verdict::fits, "one stereo file of 2^26 samples" },
        { { { 2, m26, m26, false }, { 2, m26, m26, false } }, Verdict::decodedTooLarge, "two of them: 2 x 2 x (2^26 + 512)" },
        { { { 1, StemBudget::kLimit, StemBudget::kLimit, false } }, Verdict::decodedTooLarge, "one file on its own" },
        { { { 2, 65'000'000, (std::int64_t) (65'000'000 / 0.91875), true } }, Verdict::workingTooLarge, "decoded and resampled together" },
        // Files at the device rate keep their decode buffers: two stereo files of 2^25 fit.
        { { { 2, m25, m25, false }, { 2, m25, m25, false } }, Verdict::fits, "no resampling is not counted twice" },
        { { { 2, m25, at48From44, true }, { 2, m25, at48From44, true } }, Verdict::workingTooLarge, "the same files resampled" },
        { { { 2, 1000, 1000, false }, { 2, 1000, 1000, false } }, Verdict::fits, "small" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (judge (c.files), c.expected) << c.what;
}

TEST (StemBudget, PaddingToTheLongestStem)
{
    // 64 stereo stems padded to a stem of 2^22 samples: 2^28 / 2^22 = 64 channels at most.
    StemBudget budget;
    ASSERT_EQ (budget.addFile (2, std::int64_t (1) << 22, std::int64_t (1) << 22, false), Verdict::fits);
    for (int i = 0; i < 31; ++i)
        ASSERT_EQ (budget.addFile (2, 1000, 1000, false), Verdict::fits);
    EXPECT_EQ (budget.total(), Verdict::fits);
    // The 32 stereo files so far make 64 channels, and 64 x 2^22 is exactly 2^28, which still
    // fits. This short mono file passes addFile but is the 65th channel, so total refuses.
    ASSERT_EQ (budget.addFile (1, 1000, 1000, false), Verdict::fits);
    EXPECT_EQ (budget.total(), Verdict::paddingTooLarge);
}

TEST (StemBudget, ARefusedFileChangesNothing)
{
    StemBudget budget;
    ASSERT_EQ (budget.addFile (2, 1000, 1100, true), Verdict::fits);
    EXPECT_EQ (budget.decoded(), 2 * (1000 + 512));
    EXPECT_EQ (budget.resampled(), 2 * 1100);
    // The refusal has to come before either sum is changed.
    EXPECT_EQ (budget.addFile (2, StemBudget::kLimit, StemBudget::kLimit, true), Verdict::decodedTooLarge);
    EXPECT_EQ (budget.decoded(), 2 * (1000 + 512));
    EXPECT_EQ (budget.resampled(), 2 * 1100);
}
