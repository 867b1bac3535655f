// The stage view's per-frame source refresh on the message thread: a settled stage (every
// readout reused), one source moving (one probe a frame), and a change of room (every source
// probed again).
#include "ui/stage/SourceViewList.h"

#include <benchmark/benchmark.h>

using namespace sennwick;

namespace
{
std::vector<stage::Source> stageOf (int count)
{
    std::vector<stage::Source> sources ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        auto& s = sources[(size_t) i];
        s.uuid.bytes[0] = 1;
        s.uuid.bytes[1] = (std::uint8_t) i;
        s.x = -1.0f + 2.0f * (float) i / (float) count;
        s.z = (float) (i % 7) / 7.0f;
        s.level = -20.0f;
        s.globals = { 0.0f, 100.0f, 0.0f, 45.0f, 30.0f, 0.0f, 0.0f, 0.0f };
    }
    return sources;
}

struct Refresh
{
    engine::EngineProbe probe;
    ui::SourceViewList list { [this] (const engine::ProbeSource& in, const engine::ProbeStage& stage)
                              -> const engine::EngineReadout& { return engine::probeRoomEngine (probe, in, stage, false); } };
    ui::StageDrag drag;
    std::vector<stage::Uuid> selection;

    void frame (const std::vector<stage::Source>& sources)
    {
        benchmark::DoNotOptimize (list.refresh (sources, sources.front().uuid, 1.0 / 60.0, drag, selection, {}));
    }
};

void settledStage (benchmark::State& state)
{
    auto sources = stageOf ((int) state.range (0));
    Refresh r;
    r.frame (sources);
    for (auto _ : state)
        r.frame (sources);
}

void oneSourceMoving (benchmark::State& state)
{
    auto sources = stageOf ((int) state.range (0));
    Refresh r;
    r.frame (sources);
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 0.9f ? -0.9f : x + 0.001f;
        sources[3].x = x;
        r.frame (sources);
    }
}

void roomChange (benchmark::State& state)
{
    auto sources = stageOf ((int) state.range (0));
    Refresh r;
    int room = 0;
    for (auto _ : state)
    {
        room = (room + 1) % 6;
        sources.front().globals[0] = (float) room;
        r.frame (sources);
    }
}
} // namespace

BENCHMARK (settledStage)->Arg (8)->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);
BENCHMARK (oneSourceMoving)->Arg (8)->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);
BENCHMARK (roomChange)->Arg (8)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
