#include "platform/Random.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace sennwick::platform;

TEST (Random, FallbackFollowsTheCongruentialSequence)
{
    // Reference values worked out independently of the implementation.
    std::uint64_t s = 0x0123456789abcdefull;
    std::array<unsigned char, 16> expected {};
    for (auto& b : expected)
    {
        s = s * 0x5851f42d4c957f2dull + 0x14057b7ef767814full;
        b = static_cast<unsigned char> (s >> 56);
    }
    std::array<unsigned char, 16> got {};
    fallbackRandomBytes (0x0123456789abcdefull, got.data(), got.size());
    EXPECT_EQ (got, expected);

    // Seed 0: the first step gives the increment itself, whose top byte is 0x14.
    unsigned char first = 0;
    fallbackRandomBytes (0, &first, 1);
    EXPECT_EQ (first, 0x14);
}

TEST (Random, FallbackPrefixIsStableAndSeedsDiffer)
{
    std::array<unsigned char, 8> eight {};
    std::array<unsigned char, 16> sixteen {};
    fallbackRandomBytes (42, eight.data(), eight.size());
    fallbackRandomBytes (42, sixteen.data(), sixteen.size());
    EXPECT_TRUE (std::equal (eight.begin(), eight.end(), sixteen.begin()));
    std::array<unsigned char, 8> other {};
    fallbackRandomBytes (43, other.data(), 8);
    EXPECT_NE (eight, other);
}

TEST (Random, FallbackSeedMovesWithTheCounter)
{
    const auto a = fallbackRandomSeed();
    const auto b = fallbackRandomSeed();
    EXPECT_NE (a, b); // the nanosecond counter moved between the two reads
}

TEST (Random, SystemGeneratorFillsLargeBuffers)
{
    std::vector<unsigned char> bytes (1 << 20, 0);
    ASSERT_TRUE (systemRandomBytes (bytes.data(), bytes.size()));
    // A megabyte of real random bytes holds every byte value; a short or failed read would
    // leave a zero tail.
    std::array<int, 256> counts {};
    for (auto b : bytes)
        ++counts[b];
    for (auto c : counts)
        EXPECT_GT (c, 3000);
    std::vector<unsigned char> tail (bytes.end() - 64, bytes.end());
    EXPECT_NE (tail, std::vector<unsigned char> (64, 0));
}

TEST (Random, TwoDrawsDiffer)
{
    std::array<unsigned char, 16> a {}, b {};
    randomBytes (a.data(), a.size());
    randomBytes (b.data(), b.size());
    EXPECT_NE (a, b);
    randomBytes (nullptr, 0); // nothing asked, nothing written
}
