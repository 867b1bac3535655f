// The stage view's per-frame work on the message thread. The source refresh alone: a settled
// stage (every readout reused), one source moving (one probe a frame), a change of room (every
// source probed again). The whole frame on a built picture: settled, one source's level
// changing (its glow recomposited), one source dragged (probed and its place updated), and
// every track's rays shown while every level changes.
#include "bench/FullStage.h"
#include "ui/stage/picture/StageRenderer.h"
#include "ui/stage/view/SourceViewList.h"
#include "ui/stage/view/StageView.h"
#include "ui/stage/support/FramedRoom.h"

#include <benchmark/benchmark.h>

#include <thread>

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
        sources.front().globals[stage::MemberRecord::Global::room] = (float) room;
        r.frame (sources);
    }
}
} // namespace

/** A view of the full stage on the framed room, its picture built. */
struct ViewedStage
{
    explicit ViewedStage (int sources) : stage (sources)
    {
        view.setSize (1440, 810);
        view.setRoomArt (std::make_shared<ui::StageAssets> (ui::loadStageAssets (test::writeFramedRoom (root))),
                         ui::roomLook (nullptr));
        for (int i = 0; i < 4000 && (view.isBuilding() || i < 2); ++i)
        {
            frame();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        for (int i = 0; i < 300; ++i)
            frame();
    }

    ~ViewedStage() { root.deleteRecursively(); }

    bool frame() { return view.update (now += 1.0 / 60.0); }

    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("sennwick-stage-view-bench-" + juce::Uuid().toString());
    bench::FullStage stage;
    ui::StageView view { *stage.model, stage.processor.member->uuid() };
    double now = 10.0;
};

void settledFrame (benchmark::State& state)
{
    ViewedStage s ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (s.frame());
}

void levelChangingFrame (benchmark::State& state)
{
    ViewedStage s ((int) state.range (0));
    auto& record = s.stage.snapshot[1].record;
    int n = 0;
    for (auto _ : state)
    {
        record.setLevel (++n % 30 < 15 ? -45.0f : -12.0f);
        record.seal();
        benchmark::DoNotOptimize (s.frame());
    }
}

void draggedFrame (benchmark::State& state)
{
    ViewedStage s ((int) state.range (0));
    auto& record = s.stage.snapshot[1].record;
    float x = record.x();
    for (auto _ : state)
    {
        x = x > 0.9f ? -0.9f : x + 0.002f;
        record.setX (x);
        record.seal();
        benchmark::DoNotOptimize (s.frame());
    }
}

/** Every track's rays shown while every level changes: the rays move on every frame and are
    stroked again into their layer. */
void allRaysFrame (benchmark::State& state)
{
    ViewedStage s ((int) state.range (0));
    s.view.setShowAllReflections (true);
    int n = 0;
    for (auto _ : state)
    {
        ++n;
        for (size_t i = 1; i < s.stage.snapshot.size(); ++i)
        {
            auto& record = s.stage.snapshot[i].record;
            record.setLevel ((n + (int) i) % 30 < 15 ? -45.0f : -12.0f);
            record.seal();
        }
        benchmark::DoNotOptimize (s.frame());
    }
}

BENCHMARK (settledFrame)->Arg (4)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (levelChangingFrame)->Arg (4)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (draggedFrame)->Arg (4)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (allRaysFrame)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (settledStage)->Arg (8)->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);
BENCHMARK (oneSourceMoving)->Arg (8)->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);
BENCHMARK (roomChange)->Arg (8)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
