// The stage renderer at the editor's size, 1440 x 844, at display scales 1 and 2: the full
// build, one frame with every glow moving, and the same frame recomposited whole as a
// renderer without damage tracking would, each with 3 band workers and with none.
// Arguments: display scale, sources, workers.
#include "ui/stage/support/TestRoom.h" // the in-memory room of the tests

#include "ui/stage/picture/RegionCompositor.h"
#include "ui/stage/picture/StageRenderer.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace sennwick::ui;
using namespace sennwick::ui::testing;

constexpr int kWidth = 1440, kHeight = 844;

std::shared_ptr<const StageAssets> room()
{
    // Plates for both display scales, as the installed art has them.
    static const auto assets = [] {
        auto a = makeTestRoom (true, { 1440, 2880 });
        int w = 0, h = 0;
        for (int width : { 1440, 2880 })
            a->pickPlate (STAGE, width, w, h); // decoded once, before anything is timed
        return a;
    }();
    return assets;
}

std::shared_ptr<StageRenderer> renderer (const benchmark::State& state)
{
    return makeTestRenderer (room(), STAGE, kWidth, kHeight, (float) state.range (0),
                             spreadSources ((int) state.range (1), 11), (int) state.range (2));
}

// Every glow moves by more than the 1/1024 threshold on every frame.
std::vector<float> glowsOf (int sources, int frame)
{
    std::vector<float> glow ((size_t) sources);
    for (int i = 0; i < sources; ++i)
        glow[(size_t) i] = 0.35f + 0.3f * (float) ((frame + i) % 2) + 0.01f * (float) (i % 7);
    return glow;
}

void fullBuild (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto r = renderer (state);
        const auto glow = glowsOf ((int) state.range (1), 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize (r->render (glow));
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
    }
}

void frameAllGlowsMoving (benchmark::State& state)
{
    auto r = renderer (state);
    const int sources = (int) state.range (1);
    r->render (glowsOf (sources, 0));
    int frame = 1;
    double pixels = 0, rectangles = 0;
    for (auto _ : state)
    {
        const auto changed = r->render (glowsOf (sources, frame++));
        rectangles += changed.getNumRectangles();
        for (const auto& area : changed)
            pixels += (double) area.getWidth() * area.getHeight();
    }
    state.counters["changed%"] = 100.0 * pixels / ((double) state.iterations() * r->getPicture().getWidth()
                                                   * r->getPicture().getHeight());
    state.counters["rectangles"] = rectangles / (double) state.iterations();
}

/** The frame of frameAllGlowsMoving at scale 2 with 64 sources and no workers, a fixed number of
    times, for instruction counts under callgrind: the difference between the runs of 17 and 1
    iterations is 16 frames. */
void framesCounted (benchmark::State& state)
{
    auto r = makeTestRenderer (room(), STAGE, kWidth, kHeight, 2.0f, spreadSources (64, 11), 0);
    r->render (glowsOf (64, 0));
    int frame = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize (r->render (glowsOf (64, frame++)));
}

void naiveRecomposite (benchmark::State& state)
{
    auto r = renderer (state);
    const int sources = (int) state.range (1);
    r->render (glowsOf (sources, 0));
    BandPool pool ((int) state.range (2));
    RegionCompositor compositor;
    compositor.reset (r->getGrid());
    auto picture = r->getPicture().createCopy();
    const auto& look = r->getInputs().look.views[STAGE];
    int frame = 1;
    for (auto _ : state)
    {
        const auto glow = glowsOf (sources, frame++);
        const CompositeScene scene { r->getGrid(), look.whiteFrom, look.whiteFull, r->getLayers(), glow,
                                     r->getCoverMask(), r->getBase(), picture };
        compositor.updateRegion (scene, { 0, 0, r->getGrid().pixelW, r->getGrid().pixelH }, pool);
    }
}

void sizes (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "scale", "sources", "workers" });
    for (int scale : { 1, 2 })
        for (int sources : { 1, 16, 64 })
            for (int workers : { 3, 0 })
                b->Args ({ scale, sources, workers });
    b->Unit (benchmark::kMillisecond);
}
} // namespace

BENCHMARK (fullBuild)->Apply (sizes)->UseRealTime();
BENCHMARK (frameAllGlowsMoving)->Apply (sizes)->UseRealTime();
BENCHMARK (naiveRecomposite)->Apply (sizes)->UseRealTime();
BENCHMARK (framesCounted)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (framesCounted)->Iterations (17)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
