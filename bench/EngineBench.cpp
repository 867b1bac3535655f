// Cost of the room engine at 48 kHz, stereo, blocks of 256, measured against a plain
// 16-line FDN in the same run (this machine's clock speed varies, so only the ratio is
// comparable between runs).

#include "bench/YardstickFdn.h"
#include "engine/EngineProbe.h"
#include "engine/RoomEngine.h"
#include "engine/TailCalibration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace sennwick;
using Clock = std::chrono::steady_clock;

namespace sennwick::engine
{
/** Runs a stereo, block-aligned control block as process() does, with the control update
    apart so that it can be timed without the first sample's rendering. */
struct RoomEngineBenchAccess
{
    static void updateControl (RoomEngine& e) noexcept { e.updateControl(); }

    static void render (RoomEngine& e, const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
    {
        e.render (inL, inR, outL, outR, n);
    }
};
} // namespace sennwick::engine

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kLargestBlock = 512;

struct Signal
{
    std::vector<float> l, r, outL, outR;
    Signal() : l (kLargestBlock), r (kLargestBlock), outL (kLargestBlock), outR (kLargestBlock)
    {
        std::mt19937 rng (7);
        std::normal_distribution<float> d (0.0f, 0.2f);
        for (int i = 0; i < kLargestBlock; ++i)
        {
            l[size_t (i)] = d (rng);
            r[size_t (i)] = d (rng);
        }
    }
};

enum class Setting { neutral, hallStatic, hallMoving, eco };

void BM_Engine (benchmark::State& state, Setting setting)
{
    auto e = std::make_unique<engine::RoomEngine>();
    e->prepare (kRate, kBlock);
    auto& p = e->params;
    if (setting == Setting::neutral)
    {
        p.x = 0.0f;
        p.z = 0.0f;
        p.width = 1.0f;
        p.amount = 0.0f;
    }
    else
    {
        p.room = 5;
        p.amount = 0.5f;
        p.z = 0.4f;
        p.x = -0.3f;
        p.eco = setting == Setting::eco ? 1 : 0;
    }

    Signal s;
    std::int64_t position = 0;
    auto block = [&]
    {
        if (setting == Setting::hallMoving)
        {
            const double t = double (position) / kRate;
            p.x = float (0.8 * std::sin (0.7 * t));
            p.z = float (0.5 + 0.4 * std::sin (0.3 * t));
        }
        e->process (s.l.data(), s.r.data(), s.outL.data(), s.outR.data(), kBlock, position);
        position += kBlock;
    };

    for (int i = 0; i < int (kRate) / kBlock; ++i) // one second to settle and fill the tail
        block();

    // The yardstick runs interleaved with the engine, block by block, so both see the same
    // clock speed and load.
    bench::YardstickFdn fdn (kRate);
    Signal y;
    std::int64_t frames = 0;
    double seconds = 0.0, yardstickSeconds = 0.0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        block();
        const auto t1 = Clock::now();
        fdn.process (y.l.data(), y.r.data(), y.outL.data(), y.outR.data(), kBlock);
        const auto t2 = Clock::now();
        seconds += std::chrono::duration<double> (t1 - t0).count();
        yardstickSeconds += std::chrono::duration<double> (t2 - t1).count();
        benchmark::DoNotOptimize (s.outL.data());
        benchmark::DoNotOptimize (y.outL.data());
        frames += kBlock;
    }
    state.counters["ns_per_frame"] = seconds * 1e9 / double (frames);
    state.counters["yardstick_ns_per_frame"] = yardstickSeconds * 1e9 / double (frames);
    state.counters["x_yardstick"] = seconds / yardstickSeconds;
}

void BM_Probe (benchmark::State& state)
{
    auto probe = std::make_unique<engine::EngineProbe>();
    engine::ProbeStage stage;
    stage.room = 5;
    engine::ProbeSource source;
    float x = -1.0f;
    for (auto _ : state)
    {
        source.x = x;
        source.z = 0.5f * (x + 1.0f);
        x = x >= 1.0f ? -1.0f : x + 0.01f;
        benchmark::DoNotOptimize (engine::probePlacement (*probe, source, stage));
    }
}

void BM_TailCalibration (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (engine::buildTailCalibration());
}

using Engines = std::vector<std::unique_ptr<engine::RoomEngine>>;

/** 64 Concert Hall instances spread over the stage, prepared and run for 40 blocks. */
Engines makeHallStage (Signal& s, std::int64_t& position, int block = kBlock)
{
    constexpr int instances = 64;
    Engines engines;
    for (int i = 0; i < instances; ++i)
    {
        engines.push_back (std::make_unique<engine::RoomEngine>());
        auto& p = engines.back()->params;
        p.room = 5;
        p.amount = 0.5f;
        p.x = -1.0f + 2.0f * float (i) / float (instances - 1);
        p.z = float (i % 8) / 8.0f;
        engines.back()->prepare (kRate, block);
    }
    for (int i = 0; i < 40 * kBlock / block; ++i, position += block)
        for (auto& e : engines)
            e->process (s.l.data(), s.r.data(), s.outL.data(), s.outR.data(), block, position);
    return engines;
}

/** Every instance's size moves at once (a stage-wide size change), so each control update
    recomputes its paths. timed (engine, position) is the work measured for one instance at the
    start of a control block; rest (position) renders the remainder of that block for all. The
    figure is the worst sum over the 64 instances in one control block. */
template <typename Timed, typename Rest>
void measureSizeChange (benchmark::State& state, Engines& engines, std::int64_t& position, Timed&& timed, Rest&& rest)
{
    double worstAll = 0.0, worstOne = 0.0;
    float size = 0.7f;
    for (auto _ : state)
    {
        size = size >= 1.4f ? 0.7f : 1.4f;
        for (auto& e : engines)
            e->params.size = size;

        double all = 0.0;
        for (int block = 0; block < 8; ++block, position += kBlock)
        {
            double thisBlock = 0.0;
            for (auto& e : engines)
            {
                const auto t0 = Clock::now();
                timed (*e, position);
                const double us = std::chrono::duration<double, std::micro> (Clock::now() - t0).count();
                worstOne = std::max (worstOne, us);
                thisBlock += us;
            }
            all = std::max (all, thisBlock);
            rest (position);
        }
        worstAll = std::max (worstAll, all);
        state.SetIterationTime (all * 1e-6);
    }
    state.counters["worst_us_64"] = worstAll;
    state.counters["worst_us_one"] = worstOne;
    state.counters["block_budget_us"] = 1e6 * kBlock / kRate;
}

/** The block's first sample through process(), which runs the control update and renders that
    sample from cold caches. */
void BM_UpdateControl64DuringSizeChange (benchmark::State& state)
{
    Signal s;
    std::int64_t position = 0;
    auto engines = makeHallStage (s, position);
    measureSizeChange (
        state, engines, position,
        [&] (engine::RoomEngine& e, std::int64_t at) { e.process (s.l.data(), s.r.data(), s.outL.data(), s.outR.data(), 1, at); },
        [&] (std::int64_t at)
        {
            for (auto& e : engines)
                e->process (s.l.data() + 1, s.r.data() + 1, s.outL.data(), s.outR.data(), kBlock - 1, at + 1);
        });
}

/** The control update alone, without rendering. */
void BM_UpdateControlOnly64DuringSizeChange (benchmark::State& state)
{
    using Access = engine::RoomEngineBenchAccess;
    Signal s;
    std::int64_t position = 0;
    auto engines = makeHallStage (s, position);
    measureSizeChange (
        state, engines, position,
        [] (engine::RoomEngine& e, std::int64_t) { Access::updateControl (e); },
        [&] (std::int64_t)
        {
            for (auto& e : engines)
                Access::render (*e, s.l.data(), s.r.data(), s.outL.data(), s.outR.data(), kBlock);
        });
}

/** A stem session's audio thread: 64 Concert Hall instances, each at its own place on the
    stage, rendered one after another, block after block (the range is the block size). The
    figure is the share of one core they take: the mean time of a block over its period at
    48 kHz. Moving: every source's x and z move every block, each on its own path. Comparing
    the block sizes shows the cost that each block carries whatever its length. */
void BM_Stage64 (benchmark::State& state, bool moving)
{
    const int block = int (state.range (0));
    Signal s;
    std::int64_t position = 0;
    auto engines = makeHallStage (s, position, block);
    double seconds = 0.0, worst = 0.0;
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < engines.size(); ++i)
        {
            auto& e = *engines[i];
            if (moving)
            {
                const double t = double (position) / kRate + 0.37 * double (i);
                e.params.x = float (0.8 * std::sin (0.7 * t));
                e.params.z = float (0.5 + 0.4 * std::sin (0.3 * t));
            }
            e.process (s.l.data(), s.r.data(), s.outL.data(), s.outR.data(), block, position);
        }
        const double took = std::chrono::duration<double> (Clock::now() - t0).count();
        seconds += took;
        worst = std::max (worst, took);
        position += block;
        ++blocks;
        benchmark::DoNotOptimize (s.outL.data());
    }
    const double period = block / kRate;
    state.counters["core_share"] = seconds / double (blocks) / period;
    state.counters["worst_block_share"] = worst / period;
    state.counters["ns_per_frame_each"] = seconds * 1e9 / double (blocks * block) / double (engines.size());
}
} // namespace

BENCHMARK_CAPTURE (BM_Engine, neutral_pass_through, Setting::neutral)->MinTime (0.5);
BENCHMARK_CAPTURE (BM_Engine, concert_hall_static, Setting::hallStatic)->MinTime (0.5);
BENCHMARK_CAPTURE (BM_Engine, concert_hall_moving, Setting::hallMoving)->MinTime (0.5);
BENCHMARK_CAPTURE (BM_Engine, eco, Setting::eco)->MinTime (0.5);
BENCHMARK (BM_Probe)->Unit (benchmark::kMicrosecond)->MinTime (0.3);
BENCHMARK (BM_TailCalibration)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK_CAPTURE (BM_Stage64, concert_hall_static, false)->Arg (128)->Arg (256)->Arg (512)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK_CAPTURE (BM_Stage64, concert_hall_moving, true)->Arg (128)->Arg (256)->Arg (512)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_UpdateControl64DuringSizeChange)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (20);
BENCHMARK (BM_UpdateControlOnly64DuringSizeChange)->Unit (benchmark::kMicrosecond)->UseManualTime()->Iterations (20);

BENCHMARK_MAIN();
