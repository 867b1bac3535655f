// The stage model's per-frame and per-drawer costs on a full stage of 64 sources: rebuilding
// the sources from the snapshot, listing the masking pairs, and the suggested move.
#include "bench/FullStage.h"

#include <benchmark/benchmark.h>


namespace
{
using namespace sennwick;
using namespace sennwick::stage;
using sennwick::bench::FullStage;

void refresh (benchmark::State& state)
{
    FullStage stage ((int) state.range (0));
    for (auto _ : state)
    {
        stage.model->refresh();
        benchmark::DoNotOptimize (stage.model->getSources().data());
    }
}
BENCHMARK (refresh)->Arg (64)->Unit (benchmark::kMicrosecond);

void collisions (benchmark::State& state)
{
    FullStage stage ((int) state.range (0));
    for (auto _ : state)
    {
        auto pairs = stage.model->collisions (0.25f);
        benchmark::DoNotOptimize (pairs.data());
    }
    state.counters["pairs"] = (double) stage.model->collisions (0.25f).size();
}
BENCHMARK (collisions)->Arg (64)->Unit (benchmark::kMicrosecond);

/** The collision drawer's pass: the suggested move for each of the first range(1) pairs. */
void suggestMove (benchmark::State& state)
{
    FullStage stage ((int) state.range (0));
    const auto pairs = stage.model->collisions (0.25f);
    const auto count = std::min<std::size_t> (pairs.size(), (std::size_t) state.range (1));
    int present = 0;
    for (auto _ : state)
    {
        present = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            auto s = stage.model->suggestMove (pairs[i].uuidA, pairs[i].uuidB);
            present += s.present ? 1 : 0;
            benchmark::DoNotOptimize (s.x);
        }
    }
    state.counters["pairs"] = (double) count;
    state.counters["present"] = present;
}
BENCHMARK (suggestMove)->Args ({ 64, 1 })->Args ({ 64, 4 })->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
