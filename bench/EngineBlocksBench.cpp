// Cost of the room engine's two heaviest building blocks at 48 kHz, in ns per sample:
// one late-tail unit (per sample, and in blocks as the engine runs it), and the early
// reflections renderer with 248 taps (static and during a tap crossfade).

#include "engine/EarlyReflections.h"
#include "engine/LateTail.h"
#include "engine/RoomModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using namespace sennwick::engine;

namespace
{
constexpr double fs = 48000.0;
constexpr int block = 256;

std::vector<float> noiseBlock()
{
    std::vector<float> v (block);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    for (auto& x : v)
        x = d (random);
    return v;
}

void setNsPerSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * block);
    state.counters["ns/sample"] = benchmark::Counter (double (state.iterations() * block),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** One tail unit; range 1 picks the engine's block path (1) or the per-sample one (0). */
void BM_LateTail (benchmark::State& state)
{
    const auto room = std::uint32_t (state.range (0));
    const bool blocks = state.range (1) != 0;
    const DelaySet set = makeDelaySet (room, fs, 0);
    LateTail tail;
    tail.setup (fs, std::accumulate (set.longLengths.begin(), set.longLengths.end(), 0),
                std::accumulate (set.shortLengths.begin(), set.shortLengths.end(), 0),
                *std::max_element (set.diffuserLengths.begin(), set.diffuserLengths.end()));
    tail.setDelays (set);
    RoomModel model;
    model.load (room, 1.0, 0.0);
    tail.setDecay (tailDecaysOf (model));

    const auto in = noiseBlock();
    std::vector<float> out (block);
    for (auto _ : state)
    {
        if (blocks)
            tail.processBlock (in.data(), out.data(), block);
        else
            for (int i = 0; i < block; ++i)
                out[std::size_t (i)] = tail.processSample (in[std::size_t (i)]);
        benchmark::DoNotOptimize (out.data());
    }
    setNsPerSample (state);
}
BENCHMARK (BM_LateTail)->ArgNames ({ "room", "blocks" })->ArgsProduct ({ { 0, 5 }, { 0, 1 } });

ReflectionList reflections (int count, int shift)
{
    ReflectionList list;
    list.count = count;
    for (int i = 0; i < count; ++i)
        list.taps[std::size_t (i)] = { std::uint32_t (i), 200 + 37 * i + shift, 0.05f, std::uint8_t (i % 6), std::uint8_t (i % 2) };
    for (auto& u : list.units)
        u = { -2.0f, -4.0f, 1.5f };
    return list;
}

void BM_EarlyReflections (benchmark::State& state)
{
    const bool moving = state.range (0) != 0;
    constexpr int taps = 248;
    EarlyReflections er;
    er.prepare (fs, 200 + 37 * taps + 64, block);
    er.loadTaps (reflections (taps, 0));

    const auto in = noiseBlock();
    std::vector<float> left (block), right (block);
    int shift = 0;
    for (auto _ : state)
    {
        if (moving && ! er.isCrossfading())
        {
            shift ^= 1; // every tap glides by one sample, one block-long crossfade after another
            er.updateFilters (reflections (taps, shift), block, false);
        }
        er.process (in.data(), in.data(), 2, left.data(), right.data(), block);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    setNsPerSample (state);
}
BENCHMARK (BM_EarlyReflections)->ArgName ("moving")->Arg (0)->Arg (1);
} // namespace

BENCHMARK_MAIN();
