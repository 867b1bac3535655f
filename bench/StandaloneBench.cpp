// The stems player's heavy moments: loading 16 stems of a minute at 44.1 kHz onto a 48 kHz
// device (decode and resample), beside the same conversion by sox on the same files, and the
// mix export of the demo song and of those 16 stems, as multiples of real time.
#include "standalone/StemResampler.h"
#include "standalone/StemSession.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

using namespace sennwick;
using namespace sennwick::standalone;

namespace
{
// Both the number of files sixteenStems makes and the stem count a load must report to pass.
constexpr int kStems = 16;
constexpr double kSeconds = 60.0;
// A load at 48 kHz has to resample these files, while a load at this rate does not.
constexpr double kFileRate = 44100.0;

// JUCE's AudioProcessor constructor reads the wrapper type, so it has to be set before the
// processor is made. Putting it back to undefined keeps processors made later from counting as
// standalone too.
std::unique_ptr<SennwickAudioProcessor> standaloneProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<SennwickAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

/** Sixteen 24-bit stereo WAV stems of a minute: tones with a little noise, each its own, at
    levels whose sum stays below full scale. Kept
    between runs in the temporary folder. */
juce::Array<juce::File> sixteenStems()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sennwick-bench-stems-v2");
    folder.createDirectory();
    juce::Array<juce::File> files;
    // 60 s at 44.1 kHz is 2,646,000 frames.
    const int length = (int) (kSeconds * kFileRate);
    for (int s = 0; s < kStems; ++s)
    {
        const auto file = folder.getChildFile ("stem " + juce::String (s + 1).paddedLeft ('0', 2) + ".wav");
        files.add (file);
        // A frame of 24-bit stereo takes 6 bytes, so a whole file holds 15,876,000 bytes of
        // samples plus its header. A missing file has size 0 and a cut-off one falls short, so
        // both are written again.
        if (file.getSize() > (juce::int64) length * 6)
            continue;

        juce::AudioBuffer<float> samples (2, length);
        // Seeding by stem number gives each stem its own noise and the same noise on every run.
        juce::Random random (s + 1);
        // Five stems make an octave: stem 0 is at 110 Hz, stem 5 at 220 Hz and stem 15 at 880 Hz.
        // The right channel doubles that.
        const double f = 110.0 * std::pow (2.0, s / 5.0);
        // A stem peaks at no more than 0.05 + 0.005 = 0.055, so sixteen of them add up to at most
        // 0.88.
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 2; ++c)
                samples.setSample (c, i, (float) (0.05 * std::sin (2 * juce::MathConstants<double>::pi * f * (c + 1) * i / kFileRate)
                                                  + 0.01 * (random.nextFloat() - 0.5f)));
        juce::WavAudioFormat wav;
        // JUCE opens an existing file for appending, so a leftover has to go first.
        file.deleteFile();
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), kFileRate, 2, 24, {}, 0));
        // The writer now owns the stream and deletes it, so the local pointer must let go. The
        // writer itself is destroyed at the end of each pass, which completes the file.
        stream.release();
        writer->writeFromAudioSampleBuffer (samples, 0, length);
    }
    return files;
}

bool haveSox()
{
    return std::system ("command -v sox >/dev/null 2>&1") == 0;
}

/** sox converting every file to 48 kHz floats, all files at once (one process each); the
    null output alone would let it skip the work. */
double soxSeconds (const juce::Array<juce::File>& files)
{
    // The subshell lets one redirection cover every sox process, and its wait holds std::system
    // back until all the background jobs have ended.
    juce::String command = "(";
    for (const auto& f : files)
        command << "sox -q " << f.getFullPathName().quoted() << " -r 48000 -t f32 /dev/null & ";
    command << "wait) >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system (command.toRawUTF8());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return rc == 0 ? elapsed.count() : -1.0;
}

// Only the span around loadFolder is reported as iteration time. Making the session, tearing it
// down and running sox all happen outside it.
void BM_LoadSixteenStemsBesideSox (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto files = sixteenStems();
    const bool sox = haveSox();
    double ours = 0, theirs = 0;
    for (auto _ : state)
    {
        // A new session for each pass, so that no load starts with the stems of the one before.
        StemSession session (standaloneProcessor, DemoSong::disabled());
        const auto start = std::chrono::steady_clock::now();
        const auto result = session.loadFolder (files, 48000.0, true);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (result.stemCount != kStems)
            state.SkipWithError (result.message.toRawUTF8());
        state.SetIterationTime (elapsed.count());
        ours += elapsed.count();
        if (sox)
            theirs += soxSeconds (files);
    }
    const auto n = (double) state.iterations();
    state.counters["ours_s"] = ours / n;
    if (sox)
    {
        state.counters["sox_s"] = theirs / n;
        // A ratio above 1 means the load beat sox: 3 s for sox against 2 s here gives 1.5.
        state.counters["sox_over_ours"] = theirs / ours;
    }
    else
    {
        state.SetLabel ("sox not installed: its side skipped");
    }
}

// Set against the 48 kHz load, the difference is roughly what resampling adds.
void BM_LoadSixteenStemsAtTheirOwnRate (benchmark::State& state)
{
    // The same load without resampling: what decoding and making the processors cost.
    juce::ScopedJuceInitialiser_GUI gui;
    const auto files = sixteenStems();
    for (auto _ : state)
    {
        StemSession session (standaloneProcessor, DemoSong::disabled());
        const auto start = std::chrono::steady_clock::now();
        session.loadFolder (files, kFileRate, true);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (elapsed.count());
    }
}

void BM_ResampleOneChannelOfAMinute (benchmark::State& state)
{
    const int length = (int) (kSeconds * kFileRate);
    // The step is 44100 / 48000 = 0.91875 source samples per output sample, so 2,646,000 samples
    // in become about 2,880,000 out.
    std::vector<float> source ((size_t) length), destination ((size_t) std::floor (length / (kFileRate / 48000.0)));
    juce::Random random (3);
    for (auto& v : source)
        v = random.nextFloat() - 0.5f;
    for (auto _ : state)
    {
        ResampleQueue queue;
        queue.jobs.push_back ({ source.data(), length, destination.data(), (std::int32_t) destination.size(), kFileRate / 48000.0 });
        runResampleJobs (queue, 1);
        benchmark::DoNotOptimize (destination.data());
    }
    // Items are output samples, so the reported rate is samples produced per second.
    state.SetItemsProcessed ((std::int64_t) state.iterations() * (std::int64_t) destination.size());
}

// Expects a session whose stems are already loaded. Each pass exports the full length to the same
// temporary file, which stays until its peak has been read.
void exportSession (benchmark::State& state, StemSession& session)
{
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sennwick-bench-mix.wav");
    double seconds = 0;
    for (auto _ : state)
    {
        juce::String error;
        const auto start = std::chrono::steady_clock::now();
        if (! session.exportMix (target, session.getLength(), error))
            state.SkipWithError (error.toRawUTF8());
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (elapsed.count());
        seconds += elapsed.count();
    }
    // The exported mix's peak, read back, as a check on the song's levels after the rooms.
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the flag has it deleted if the file can't be
    // opened as WAV. In that case the peak counter is left out.
    if (std::unique_ptr<juce::AudioFormatReader> reader { wav.createReaderFor (target.createInputStream().release(), true) })
    {
        juce::Range<float> ranges[2];
        reader->readMaxLevels (0, reader->lengthInSamples, ranges, 2);
        // The lows are negated so that both signs compare as magnitudes: a low of -0.5 and a high
        // of 0.4 give 0.5, about -6 dBFS.
        const float peak = std::max ({ -ranges[0].getStart(), ranges[0].getEnd(), -ranges[1].getStart(), ranges[1].getEnd() });
        state.counters["peak_dBFS"] = juce::Decibels::gainToDecibels (peak);
    }
    target.deleteFile();
    // Seconds of audio times passes, over the seconds spent: a 60 s mix exported twice in 4 s
    // gives 30.
    state.counters["x_realtime"] = (double) session.getLength() / session.getSampleRate() * (double) state.iterations() / seconds;
    state.counters["stems"] = (double) session.getStems().size();
}

// Loading and placing the stems come before exportSession and so stay out of its timing.
void BM_ExportDemoSong (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    StemSession session (standaloneProcessor, DemoSong::enabled());
    juce::Array<juce::File> files;
    for (const auto& stem : session.getDemo().stems)
        files.add (juce::File (juce::String (SENNWICK_DEMO_DIR)).getChildFile (stem.fileName));
    const auto result = session.loadFolder (files, 48000.0, true);
    if (result.stemCount != 4)
    {
        state.SkipWithError ("the demo song did not load");
        return;
    }
    session.applyDemoPlacement();
    exportSession (state, session);
}

void BM_ExportSixteenStems (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    StemSession session (standaloneProcessor, DemoSong::disabled());
    // The first run also writes the stem files here, before any timing starts.
    if (session.loadFolder (sixteenStems(), 48000.0, true).stemCount != kStems)
    {
        state.SkipWithError ("the stems did not load");
        return;
    }
    exportSession (state, session);
}
} // namespace

// Manual time makes the library use the values given to SetIterationTime; benchmarks without it
// are timed over their whole loop body. The fixed count replaces the library's own choice of how
// many passes to run.
BENCHMARK (BM_LoadSixteenStemsBesideSox)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_LoadSixteenStemsAtTheirOwnRate)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_ResampleOneChannelOfAMinute)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ExportDemoSong)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_ExportSixteenStems)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK_MAIN();
