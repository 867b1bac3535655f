#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace sennwick::standalone
{
/** The audio worker threads of a stem session: within one device block they run the stems'
    processors side by side with the device's own thread. Each stem belongs to one thread for
    the pool's whole life (stem i to thread i mod (workers + 1), the last of them being the
    caller of run), so a processor is only ever called from that thread, one block at a time.
    run wakes the workers through an atomic generation and a futex wake, renders the caller's
    share, then waits for the workers with a bounded spin before it sleeps on a futex word
    that the last worker wakes: no lock, no allocation. A worker takes on the scheduling of the
    thread that calls run (its real-time priority where the system allows it) the first time
    it works for that thread. Made and destroyed on the message thread while the device does
    not call the session. */
class StemRenderPool
{
public:
    /** Renders stem item into its own scratch, with midi as its MIDI buffer. */
    using Job = void (*) (void* context, int item, juce::MidiBuffer& midi);

    /** Starts a thread for the pool; the standard library's std::thread unless a test swaps it. */
    using ThreadStarter = std::function<std::thread (std::function<void()>)>;

    /** Half the hardware threads, at most kMaxWorkers, none when the system does not tell: the
        other half stays for the editor, the host and the system. */
    static int defaultWorkerCount();
    static constexpr int kMaxWorkers = 4;

    /** Shares itemCount stems among workerCount workers (at most itemCount - 1) and the caller
        of run. Workers that cannot start (std::system_error, std::bad_alloc) are left out;
        with none, workerCount() is 0 and run renders every stem on its caller, in order. */
    StemRenderPool (int itemCount, int workerCount, ThreadStarter starter = {});
    ~StemRenderPool();

    /** Calls job once for every item, the caller's own share with callerMidi, and returns when
        every call is done; what the calls wrote is then visible to the caller. One thread at a
        time. Audio thread: no lock, no allocation; a futex wake and, after a bounded spin, a
        futex wait. */
    void run (Job job, void* context, juce::MidiBuffer& callerMidi) noexcept;

    int workerCount() const noexcept { return (int) workers.size(); }

    /** Spins of the caller's wait for its workers before it sleeps: some hundreds of
        microseconds to about a millisecond and a half, by the processor's PAUSE. Long enough
        that a worker a little late does not also cost the caller a wake-up. */
    static constexpr int kSpinLimit = 1 << 15;

private:
    struct Worker
    {
        std::thread thread;
        juce::MidiBuffer midi;
        std::uintptr_t adoptedFrom = 0; // the caller whose scheduling this worker took on
    };

    void workerLoop (Worker& self, int index) noexcept;
    void renderShare (int index, juce::MidiBuffer& midi) noexcept;
    void awaitWorkers() noexcept;

    const int itemCount;
    int threadCount = 1; // workers and the caller
    std::vector<std::unique_ptr<Worker>> workers;

    // Written by run before it moves the generation on; read by the workers after they see it.
    Job job = nullptr;
    void* context = nullptr;
    std::uintptr_t caller = 0;
    bool stopping = false;

    alignas (64) std::atomic<std::uint32_t> generation { 0 };  // futex word: a new round or the stop
    alignas (64) std::atomic<std::uint32_t> remaining { 0 };   // futex word: workers still busy
    std::atomic<bool> callerAsleep { false };

    StemRenderPool (const StemRenderPool&) = delete;
    StemRenderPool& operator= (const StemRenderPool&) = delete;
};
} // namespace sennwick::standalone
