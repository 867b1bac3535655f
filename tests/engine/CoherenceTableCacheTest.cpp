/*
 * Checks the static table lookup behind tableFor: the shape of one table's values, and that a
 * pointer handed out for one rate keeps its address and contents while tables for other rates are
 * added.
 */
#include "engine/CoherenceTableCache.h"

#include <gtest/gtest.h>

using namespace sennwick::engine;

TEST (CoherenceTableCacheTest, TableStartsAtOneFallsAndStaysInRange)
{
    const float* t = CoherenceTableCache::tableFor (48000.0);
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (t[0], 1.0f);
    EXPECT_LT (t[1], 1.0f);
    EXPECT_GT (t[1], 0.5f);
    EXPECT_LT (t[400], t[1]);
    for (int i = 0; i < CoherenceTableCache::tableSize; ++i)
    {
        ASSERT_GE (t[i], 0.0f) << i;
        ASSERT_LE (t[i], 1.0f) << i;
    }
}

TEST (CoherenceTableCacheTest, GrowingTheCacheNeverMovesATable)
{
    const float* first = CoherenceTableCache::tableFor (44100.0);
    const float firstValue = first[10];

    // Enough further rates to make the list reallocate several times.
    for (int i = 0; i < 40; ++i)
        CoherenceTableCache::tableFor (30000.0 + 1000.0 * i);

    // An equal address shows the 44100 table was found again. The loop asks for 30000 to 69000 in
    // steps of 1000, so neither 44100 nor 96000 is among its rates.
    EXPECT_EQ (CoherenceTableCache::tableFor (44100.0), first);
    EXPECT_EQ (first[10], firstValue);
    EXPECT_NE (CoherenceTableCache::tableFor (96000.0), first);
}
