// The real editor in a real window while 64 tracks play: the CPU that the message thread and
// each of the stage renderer's band workers spend per second of playback (per-thread CPU time
// from /proc). Every track's level rises and falls at its own pace, so the glows keep moving
// as they do with music. Runs under Xvfb (xvfb-run); the shipped room art must be in the tree.
#include "core/support/LiveStage.h"
#include "ui/editor/FrameThrottle.h"
#include "ui/editor/SennwickAudioProcessorEditor.h"
#include "ui/editor/support/DesktopAtoms.h"
#include "ui/editor/support/Shots.h"
#include "ui/stage/picture/StageRenderer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace sennwick;

namespace
{
constexpr int kTracks = 64;
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

/** The host's audio thread: every track a tone whose level swells and falls at its own pace,
    rendered block by block at the pace of real time. */
class PlayingTracks
{
public:
    explicit PlayingTracks (std::vector<std::unique_ptr<SennwickAudioProcessor>>& p) : processors (p), thread ([this] { run(); }) {}

    ~PlayingTracks()
    {
        stop = true;
        thread.join();
    }

private:
    void run()
    {
        juce::Thread::setCurrentThreadName ("Host audio");
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        std::int64_t sample = 0;
        auto next = std::chrono::steady_clock::now();
        while (! stop)
        {
            for (size_t p = 0; p < processors.size(); ++p)
            {
                const double tone = 0.01 + 0.002 * (double) p;
                const double swell = 0.4 + 0.15 * (double) (p % 11);
                for (int i = 0; i < kBlock; ++i)
                {
                    const double t = (double) (sample + i) / kRate;
                    const double level = 0.16 * (1.05 + std::sin (juce::MathConstants<double>::twoPi * swell * t + (double) p));
                    const float v = (float) (level * std::sin ((double) (sample + i) * tone));
                    buffer.setSample (0, i, v);
                    buffer.setSample (1, i, v);
                }
                processors[p]->processBlock (buffer, midi);
            }
            sample += kBlock;
            next += std::chrono::microseconds ((std::int64_t) (1.0e6 * kBlock / kRate));
            const auto now = std::chrono::steady_clock::now();
            if (next < now)
                next = now; // behind: carry on from here rather than race to catch up
            std::this_thread::sleep_until (next);
        }
    }

    std::vector<std::unique_ptr<SennwickAudioProcessor>>& processors;
    std::atomic<bool> stop { false };
    std::thread thread;
};

struct ThreadTime
{
    std::string name;
    double seconds = 0.0;
};

/** CPU seconds (user and system) of every thread of this process, by thread id. */
std::map<int, ThreadTime> threadTimes()
{
    std::map<int, ThreadTime> times;
    const double tick = (double) ::sysconf (_SC_CLK_TCK);
    for (const auto& entry : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        const int tid = entry.getFileName().getIntValue();
        std::ifstream stat (entry.getChildFile ("stat").getFullPathName().toStdString());
        std::string line;
        std::getline (stat, line);
        // The name is in brackets and may hold spaces; the fields after it are plain.
        const auto close = line.rfind (')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields (line.substr (close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int k = 3; k <= 15 && fields >> field; ++k)
        {
            if (k == 14)
                utime = std::stod (field);
            if (k == 15)
                stime = std::stod (field);
        }
        const auto open = line.find ('(');
        times[tid] = { line.substr (open + 1, close - open - 1), (utime + stime) / tick };
    }
    return times;
}

void pumpFor (double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

/** Seconds of playback with the editor showing; each thread's share of a core. */
void editorWhilePlaying (benchmark::State& state)
{
    testsupport::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    ::setenv ("SENNWICK_STAGE_ASSETS", SENNWICK_SOURCE_DIR "/resources/stage", 1);

    std::vector<std::unique_ptr<SennwickAudioProcessor>> processors;
    for (int i = 0; i < kTracks; ++i)
    {
        processors.push_back (testsupport::createAsAHostWould());
        juce::AudioProcessor::TrackProperties properties;
        properties.name = "Stem " + juce::String (i + 1);
        processors.back()->updateTrackProperties (properties);
    }
    auto audio = std::make_unique<PlayingTracks> (processors);
    auto editor = std::make_unique<ui::SennwickAudioProcessorEditor> (*processors.front());
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    const auto& view = editor->getStageView();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! (view.sourceViews().size() == (size_t) kTracks && view.currentRenderer().getPicture().isValid()
              && view.currentRenderer().getSources().size() == (size_t) kTracks && ! view.isBuilding()))
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            state.SkipWithError ("the stage never showed all tracks");
            return;
        }
        pumpFor (0.1);
    }
    pumpFor (2.0);

    const double seconds = (double) state.range (0);
    const int self = (int) ::getpid();
    // The frames the editor refreshed, counted as its own throttle admits them, to tell a
    // heavier frame from more frames (Xvfb gives no refresh rate, so JUCE ticks at 100 Hz).
    int frames = 0;
    ui::FrameThrottle throttle;
    // It listens to the editor, so it goes before the editor does.
    auto frameCounter = std::make_unique<juce::VBlankAttachment> (editor.get(), [&] {
        if (throttle.admit (juce::Time::getMillisecondCounterHiRes() * 0.001))
            ++frames;
    });
    for (auto _ : state)
    {
        const auto before = threadTimes();
        const auto start = std::chrono::steady_clock::now();
        frames = 0;
        pumpFor (seconds);
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        const auto after = threadTimes();

        double message = 0, workerMax = 0, workerSum = 0;
        int workers = 0;
        for (const auto& [tid, t] : after)
        {
            const auto was = before.find (tid);
            const double used = t.seconds - (was != before.end() ? was->second.seconds : 0.0);
            const double share = 100.0 * used / wall;
            if (tid == self)
                message = share;
            else if (t.name == "Stage bands")
            {
                ++workers;
                workerSum += share;
                workerMax = std::max (workerMax, share);
            }
            else if (share >= 0.5)
                state.counters[t.name + " %"] = share;
        }
        state.counters["message %"] = message;
        state.counters["frames/s"] = frames / wall;
        state.counters["message ms/frame"] = frames > 0 ? 10.0 * message * wall / frames : 0.0;
        state.counters["worker max %"] = workerMax;
        state.counters["worker ms/frame"] = frames > 0 ? 10.0 * workerMax * wall / frames : 0.0;
        state.counters["worker mean %"] = workers > 0 ? workerSum / workers : 0.0;
        state.counters["workers"] = workers;
    }

    // With SENNWICK_SHOTS naming a folder: the editor drawn fresh while the tracks play, then,
    // once they stop and every glow has settled, what the window shows after all its partial
    // repaints beside a fresh drawing of it (the two should be the same).
    const auto shots = juce::SystemStats::getEnvironmentVariable ("SENNWICK_SHOTS", {});
    if (shots.isNotEmpty())
    {
        testsupport::drawOffScreen (*editor, juce::Colours::black, "editor-playing.png");
        audio.reset();
        pumpFor (3.0);
        const auto at = editor->getScreenPosition();
        const auto command = "import -window root -crop " + juce::String (editor->getWidth()) + "x"
                           + juce::String (editor->getHeight()) + "+" + juce::String (at.x) + "+" + juce::String (at.y)
                           + " +repage '" + juce::File (shots).getChildFile ("editor-window.png").getFullPathName() + "'";
        if (std::system (command.toRawUTF8()) != 0)
            state.SkipWithError ("the window could not be captured");
        testsupport::drawOffScreen (*editor, juce::Colours::black, "editor-settled.png");
    }
    audio.reset();
    frameCounter.reset();
    editor.reset();
}
BENCHMARK (editorWhilePlaying)->Arg (10)->Iterations (1)->Unit (benchmark::kSecond);
} // namespace

BENCHMARK_MAIN();
