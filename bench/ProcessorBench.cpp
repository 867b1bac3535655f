// The processor's own cost around the engine: parameter reads, analysis ring, silence scan;
// what a silent, sleeping track costs; and what the first instance of a process costs to make
// ready: each run is a fresh process (this program started again), so nothing made once per
// process is made already.
#include "core/plugin/SennwickAudioProcessor.h"
#include "engine/RoomEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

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

constexpr const char* kFirstInstanceOption = "--first-instance=";
constexpr const char* kFirstInstanceAnswer = "first instance ms: ";

/** Runs in the fresh process: makes the process's first instance of a kind ready to play at
    48 kHz in blocks of 512 and gives the milliseconds it took. JUCE's message loop is up
    before the clock starts, as a host's is before it loads a plug-in. Kinds: "engine" (a room
    engine created and prepared), "processor" (the plug-in's processor created and prepared),
    "bundle" (the built VST3 bundle loaded as a host loads it, an instance created and
    prepared). A negative time means it failed. */
double makeFirstInstance (const juce::String& kind)
{
    juce::ScopedJuceInitialiser_GUI gui;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto elapsedMs = [start] { return std::chrono::duration<double, std::milli> (Clock::now() - start).count(); };

    if (kind == "engine")
    {
        auto engine = std::make_unique<sennwick::engine::RoomEngine>();
        engine->prepare (48000.0, 512);
        return elapsedMs();
    }
    if (kind == "processor")
    {
        auto processor = std::make_unique<sennwick::SennwickAudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        return elapsedMs();
    }
    if (kind == "bundle")
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, SENNWICK_VST3_BUNDLE);
        if (found.isEmpty())
            return -1.0;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        if (instance == nullptr)
            return -1.0;
        instance->prepareToPlay (48000.0, 512);
        const double ms = elapsedMs();
        instance->releaseResources();
        return ms;
    }
    return -1.0;
}

/** Each iteration starts this program again to make one first instance; the time is what the
    fresh process measured (its own start-up and exit are not counted). */
void BM_FirstInstanceInAFreshProcess (benchmark::State& state, const char* kind)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    double total = 0.0, worst = 0.0;
    for (auto _ : state)
    {
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { self, juce::String (kFirstInstanceOption) + kind }))
        {
            state.SkipWithError ("the fresh process did not start");
            return;
        }
        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);
        const auto answer = output.fromLastOccurrenceOf (kFirstInstanceAnswer, false, false);
        const double ms = answer.isEmpty() ? -1.0 : answer.getDoubleValue();
        if (ms < 0.0)
        {
            state.SkipWithError ("the fresh process could not make its instance");
            return;
        }
        state.SetIterationTime (ms * 0.001);
        total += ms;
        worst = std::max (worst, ms);
    }
    state.counters["first_ms"] = total / (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
    state.counters["worst_ms"] = worst;
}
} // namespace

BENCHMARK (BM_ProcessorStereoBlock)->Arg (64)->Arg (512);
BENCHMARK (BM_ProcessorSilentBlock)->Arg (512);
BENCHMARK_CAPTURE (BM_FirstInstanceInAFreshProcess, engine, "engine")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_CAPTURE (BM_FirstInstanceInAFreshProcess, processor, "processor")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_CAPTURE (BM_FirstInstanceInAFreshProcess, bundle, "bundle")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], kFirstInstanceOption, std::strlen (kFirstInstanceOption)) == 0)
        {
            const double ms = makeFirstInstance (argv[i] + std::strlen (kFirstInstanceOption));
            std::printf ("%s%.3f\n", kFirstInstanceAnswer, ms);
            return ms < 0.0 ? 1 : 0;
        }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
