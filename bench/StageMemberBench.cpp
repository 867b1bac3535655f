// What one stage member costs on the message thread: its 33 ms tick on a stage of N
// processors (commands, glides, publish, following the peers), one round of every member of
// such a stage ticking once after the hub took a new snapshot, and the plug-in state's save
// and restore.
#include "core/peers/PeerHub.h"
#include "core/plugin/SennwickAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
std::vector<std::unique_ptr<sennwick::SennwickAudioProcessor>> makeStage (int n)
{
    std::vector<std::unique_ptr<sennwick::SennwickAudioProcessor>> processors;
    for (int i = 0; i < n; ++i)
        processors.push_back (std::make_unique<sennwick::SennwickAudioProcessor>());
    // Let the hub's worker publish everyone and take its snapshot.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    return processors;
}

void BM_MemberTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processors = makeStage ((int) state.range (0));
    auto& member = processors.front()->stageMember();
    for (auto _ : state)
        member.tick();
}

/** What the message thread spends every 33 ms on a stage whose N members all live in this
    process: the hub takes a fresh snapshot (not timed; the hub's worker does this every 50 ms,
    so here every round sees a new one, the worst case), then every member ticks once. */
void BM_StageRound (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processors = makeStage ((int) state.range (0));
    // Past the join sync and the placement, which every member runs once 700 ms after it began.
    std::this_thread::sleep_for (std::chrono::milliseconds (sennwick::stage::StageMember::dueMillis));
    for (auto& p : processors)
        p->stageMember().tick();
    for (auto _ : state)
    {
        state.PauseTiming();
        sennwick::peers::PeerHub::instance().tick();
        state.ResumeTiming();
        for (auto& p : processors)
            p->stageMember().tick();
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
    // Other processes of this user on the machine share the stage's mapping, and every member
    // reads their records too (and passes over them): say how many there were.
    std::vector<sennwick::peers::SnapshotEntry> snapshot;
    sennwick::peers::PeerHub::instance().copySnapshot (snapshot);
    state.counters["records"] = (double) snapshot.size();
}

void BM_MemberPublish (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processors = makeStage ((int) state.range (0));
    auto& member = processors.front()->stageMember();
    for (auto _ : state)
        member.publish();
}

void BM_MemberFollow (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processors = makeStage ((int) state.range (0));
    auto& member = processors.front()->stageMember();
    for (auto _ : state)
        member.followPeerGlobals();
}

void BM_StateSave (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    sennwick::SennwickAudioProcessor processor;
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}

void BM_StateRestore (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    sennwick::SennwickAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace

BENCHMARK (BM_MemberTick)->Arg (8)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StageRound)->Arg (8)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MemberPublish)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MemberFollow)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StateSave)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StateRestore)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
