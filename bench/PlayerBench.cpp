// The stems player's audio callback with 64 stems in the Concert Hall: the time of one device
// block as a share of the block's period ("load %": above 100 the device would drop out).
// Each block size is measured with the stems on the device's thread alone (workers 0) and
// shared with the session's audio workers (workers -1: as many as the player would start),
// in the same run, so the gain reads apart from the engine's own cost.
#include "standalone/PlayerComponent.h"
#include "standalone/StemParameters.h"
#include "standalone/StemPlacement.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace sennwick;
using namespace sennwick::standalone;

namespace
{
constexpr int kStems = 64;
constexpr double kRate = 48000.0;
constexpr int kSeconds = 20;
constexpr int kConcertHall = 5;

/** 64 stereo stems of tones with a little noise, each its own, placed by the default plot and
    all in the Concert Hall, as a load would leave them. */
std::unique_ptr<StemSession> concertHallSession()
{
    auto session = std::make_unique<StemSession> (makeStandaloneProcessor, DemoSong::disabled());
    const int length = (int) kRate * kSeconds;
    for (int s = 0; s < kStems; ++s)
    {
        auto stem = std::make_unique<StemSession::Stem>();
        stem->name = "stem " + juce::String (s + 1);
        stem->samples.setSize (2, length);
        juce::Random random (s + 1);
        const double f = 55.0 * std::pow (2.0, s / 12.0);
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 2; ++c)
                stem->samples.setSample (c, i, (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * f * (c + 1) * i / kRate)
                                                        + 0.01 * (random.nextFloat() - 0.5f)));
        stem->processor = makeStandaloneProcessor();
        session->addStem (std::move (stem));
    }
    placeStems (*session);
    for (auto& stem : session->getStems())
        setPlainParameter (*stem->processor, "room", (float) kConcertHall);
    return session;
}

void BM_CallbackSixtyFourStemsConcertHall (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int block = (int) state.range (0);
    auto session = concertHallSession();
    if (state.range (1) >= 0)
        session->setRenderWorkers ((int) state.range (1));
    session->prepare (kRate, block);
    session->getTransport().setPlaying (true);
    PlayerComponent::Callback callback (*session);

    juce::AudioBuffer<float> out (2, block);
    // Past the first second, so every engine is filled and no stem sleeps.
    for (int i = 0; i < (int) kRate / block; ++i)
        callback.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, block, {});

    double worst = 0, total = 0;
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        callback.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, block, {});
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        worst = std::max (worst, seconds);
        total += seconds;
        ++blocks;
        benchmark::DoNotOptimize (out.getReadPointer (0)[0]);
    }
    const double period = block / kRate;
    state.counters["load %"] = blocks > 0 ? 100.0 * total / (double) blocks / period : 0.0;
    state.counters["worst %"] = 100.0 * worst / period;
    state.counters["workers"] = session->renderWorkerCount();
}
} // namespace

BENCHMARK (BM_CallbackSixtyFourStemsConcertHall)
    ->ArgNames ({ "block", "workers" })
    ->ArgsProduct ({ { 512, 128 }, { 0, -1 } })
    ->UseManualTime()->Unit (benchmark::kMicrosecond)->MinTime (3.0);
BENCHMARK_MAIN();
