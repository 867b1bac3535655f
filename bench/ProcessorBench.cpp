// The processor's own cost around the engine: parameter reads, analysis ring, silence scan;
// and what a silent, sleeping track costs.
#include "core/plugin/SennwickAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void renderBlocks (benchmark::State& state, bool silent)
{
    juce::ScopedJuceInitialiser_GUI gui;
    sennwick::SennwickAudioProcessor processor;
    const int block = (int) state.range (0);
    processor.prepareToPlay (48000.0, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (1);
    for (auto _ : state)
    {
        state.PauseTiming();
        if (silent)
            buffer.clear();
        else
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        state.ResumeTiming();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * block);
}

void BM_ProcessorStereoBlock (benchmark::State& state) { renderBlocks (state, false); }
void BM_ProcessorSilentBlock (benchmark::State& state) { renderBlocks (state, true); }
} // namespace

BENCHMARK (BM_ProcessorStereoBlock)->Arg (64)->Arg (512);
BENCHMARK (BM_ProcessorSilentBlock)->Arg (512);
BENCHMARK_MAIN();
