#include "core/stage/Fnv.h"
#include <gtest/gtest.h>
#include <cstring>
#include <numeric>
#include <vector>

using sennwick::stage::fnvWords64;

TEST (Fnv, KnownValues)
{
    std::vector<std::uint8_t> ascending (52);
    std::iota (ascending.begin(), ascending.end(), 0);

    struct Case
    {
        const void* data;
        std::size_t n;
        std::uint64_t expected;
    };
    const Case cases[] = {
        { "", 0, 0xcbf29ce484222325ull },          // the offset basis
        { "a", 1, 0xaf63dc4c8601ec8cull },         // under one word: byte-wise FNV-1a-64
        { "abcdefgh", 8, 0x3919eeb00ee1e68cull },  // one little-endian word
        { "abcdefghi", 9, 0xe8f77a2949db571full }, // a word, then one byte
        { ascending.data(), 16, 0x715a70c0a4c78455ull },
        { ascending.data(), 52, 0x9b6a3ce835eeec21ull }, // six words and four bytes, as a command check
    };
    for (const auto& c : cases)
        EXPECT_EQ (fnvWords64 (c.data, c.n), c.expected) << c.n;
}

TEST (Fnv, IndependentOfAlignment)
{
    alignas (8) std::uint8_t buffer[64] {};
    for (int i = 0; i < 40; ++i)
        buffer[i + 1] = (std::uint8_t) (i * 7 + 3);
    std::uint8_t aligned[40];
    std::memcpy (aligned, buffer + 1, 40);
    EXPECT_EQ (fnvWords64 (buffer + 1, 40), fnvWords64 (aligned, 40));
}
