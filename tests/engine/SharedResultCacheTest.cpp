#include "engine/SharedResultCache.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

using namespace sennwick::engine;
using sennwick::test::returnsWithin;

namespace
{
struct Key
{
    double a = 0.0;
    std::int32_t b = 0, c = 0;
};

struct Value
{
    std::array<double, 12> v {};
};

// What every writer stores for a key: a reader that ever sees anything else has read a torn slot.
Value valueFor (const Key& k)
{
    Value out;
    for (std::size_t i = 0; i < out.v.size(); ++i)
        out.v[i] = k.a * double (i + 1) + double (k.b) - double (k.c);
    return out;
}

constinit SharedResultCache<Key, Value, 4> singleThreadCache;
constinit SharedResultCache<Key, Value, 2> contendedCache;
} // namespace

TEST (SharedResultCache, FindsWhatWasStoredForTheSameKeyOnly)
{
    const Key k { 1.5, 2, 3 };
    Value out;
    EXPECT_FALSE (singleThreadCache.find (k, out)); // empty slots never match, not even an all-zero key
    EXPECT_FALSE (singleThreadCache.find (Key {}, out));

    singleThreadCache.store (k, valueFor (k));
    ASSERT_TRUE (singleThreadCache.find (k, out));
    EXPECT_EQ (out.v, valueFor (k).v);

    // Keys are compared bit for bit: a neighbouring double or another field misses.
    EXPECT_FALSE (singleThreadCache.find (Key { 1.5000000000000002, 2, 3 }, out));
    EXPECT_FALSE (singleThreadCache.find (Key { 1.5, 2, 4 }, out));

    // Many keys on few slots: each lookup either misses or returns that key's own value.
    for (int i = 0; i < 50; ++i)
        singleThreadCache.store (Key { double (i), i, -i }, valueFor (Key { double (i), i, -i }));
    for (int i = 0; i < 50; ++i)
    {
        const Key ki { double (i), i, -i };
        if (singleThreadCache.find (ki, out))
        {
            EXPECT_EQ (out.v, valueFor (ki).v) << i;
        }
    }
}

TEST (SharedResultCache, ConcurrentReadersNeverSeeAMixOfTwoWrites)
{
    std::atomic<bool> stop { false };
    std::atomic<long> hits { 0 }, torn { 0 };

    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
        threads.emplace_back ([&, w]
        {
            for (int i = 0; ! stop.load (std::memory_order_relaxed); ++i)
            {
                const Key k { double (i % 7), w, i % 3 };
                contendedCache.store (k, valueFor (k));
            }
        });
    for (int r = 0; r < 2; ++r)
        threads.emplace_back ([&]
        {
            Value out;
            for (int i = 0; i < 200000; ++i)
            {
                const Key k { double (i % 7), i % 2, i % 3 };
                if (contendedCache.find (k, out))
                {
                    hits.fetch_add (1, std::memory_order_relaxed);
                    if (out.v != valueFor (k).v)
                        torn.fetch_add (1, std::memory_order_relaxed);
                }
            }
        });

    // Generous bounds (sanitizer builds are slow): they catch a hang, not slowness.
    returnsWithin (std::chrono::seconds (120), "the cache's readers", [&]
    {
        for (std::size_t t = 2; t < threads.size(); ++t)
            threads[t].join();
    });
    stop = true;
    returnsWithin (std::chrono::seconds (30), "the cache's writers, once told to stop", [&]
    {
        threads[0].join();
        threads[1].join();
    });

    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (hits.load(), 0);
}
