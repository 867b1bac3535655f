// The collision drawer's costs on a full stage of 64 sources: the working refresh of the open
// drawer (pairs, four moves, the links) and composing its picture at twice the density.
#include "bench/FullStage.h"
#include "ui/editor/CollisionDrawer.h"

#include <benchmark/benchmark.h>

namespace
{
using sennwick::bench::FullStage;
using sennwick::ui::CollisionDrawer;

struct OpenDrawer
{
    OpenDrawer() : stage (64), drawer (*stage.model, [] (std::vector<sennwick::ui::CollisionLink>) {})
    {
        parent.setSize (1440, 900);
        parent.addAndMakeVisible (drawer);
        drawer.setBounds (-8, 664, 1104, 244);
        drawer.setOpen (true);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    FullStage stage;
    juce::Component parent;
    CollisionDrawer drawer;
};

/** One working refresh (every sixth frame does this much). */
void workingRefresh (benchmark::State& state)
{
    OpenDrawer open;
    for (auto _ : state)
    {
        for (int i = 0; i < 6; ++i)
            benchmark::DoNotOptimize (open.drawer.refresh());
    }
    state.counters["rows"] = (double) open.drawer.getRows().size();
}
BENCHMARK (workingRefresh)->Unit (benchmark::kMillisecond);

/** A paint of the whole drawer whose picture must be composed again (the pointer moved between
    two APPLY keys). */
void composePicture (benchmark::State& state)
{
    OpenDrawer open;
    juce::Image target (juce::Image::ARGB, 2208, 488, true, juce::SoftwareImageType());
    const auto geometry = open.drawer.geometry();
    int flip = 0;
    for (auto _ : state)
    {
        open.drawer.pointerMoved (geometry.apply (flip++ % 2).getCentre());
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        open.drawer.paintEntireComponent (g, false);
    }
}
BENCHMARK (composePicture)->Unit (benchmark::kMillisecond);

/** A paint of an unchanged drawer: the kept picture and the texts over it. */
void paintKept (benchmark::State& state)
{
    OpenDrawer open;
    juce::Image target (juce::Image::ARGB, 2208, 488, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        open.drawer.paintEntireComponent (g, false);
    }
}
BENCHMARK (paintKept)->Unit (benchmark::kMillisecond);

/** What the pointer moving between two APPLY keys costs: the picture composed again and
    painted within the two keys' area, which is all that the drawer asks to repaint. */
void hoverRepaint (benchmark::State& state)
{
    OpenDrawer open;
    juce::Image target (juce::Image::ARGB, 2208, 488, true, juce::SoftwareImageType());
    const auto geometry = open.drawer.geometry();
    const auto area = geometry.apply (0).getUnion (geometry.apply (1)).expanded (4.0f).getSmallestIntegerContainer();
    int flip = 0;
    for (auto _ : state)
    {
        open.drawer.pointerMoved (geometry.apply (flip++ % 2).getCentre());
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.reduceClipRegion (area);
        open.drawer.paintEntireComponent (g, false);
    }
}
BENCHMARK (hoverRepaint)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
