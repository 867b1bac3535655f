/*
 * Renders all stems in parallel and hands their sum to a sink, block by block. The song is cut
 * into runs: at one barrier meeting the workers start a run, each filling the buffers of its own
 * stems, and at the next they hand it over. The calling thread is worker 0 and also the mixer; it
 * adds the buffers, calls the sink and sets up the next run while the others wait. The barrier is
 * what makes the plain variables runStart and runBlocks readable by all workers.
 */
#include "standalone/OfflineMixer.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <system_error>
#include <thread>

namespace sennwick::standalone
{
namespace
{
constexpr int kBlock = StemSession::kExportBlock;
// A larger value means fewer meetings, but larger buffers and more work wasted when the sink stops
// early.
constexpr int kRunBlocks = 16; // blocks a worker renders between two meetings
} // namespace

OfflineMixer::OfflineMixer (std::vector<std::unique_ptr<StemSession::Stem>>& s, double rate, int threads)
    : stems (s), sampleRate (rate), threadCount (threads > 0 ? threads : (int) std::max (1u, std::thread::hardware_concurrency()))
{
}

std::int64_t OfflineMixer::render (std::int64_t songLength, std::int64_t count, const Sink& sink)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const int stemCount = (int) stems.size();
    // A worker beyond the number of stems would have nothing to do. Without stems one worker
    // remains, and the sink receives silence.
    int workers = std::clamp (threadCount, 1, std::max (1, stemCount));

    // Each stem's processor reads a head of its own while the stems run apart in time.
    std::vector<StemSession::Head> heads ((size_t) stemCount);
    std::vector<juce::AudioBuffer<float>> runs;
    for (int i = 0; i < stemCount; ++i)
    {
        heads[(size_t) i].sampleRate = sampleRate;
        heads[(size_t) i].playing = true;
        runs.emplace_back (2, kRunBlocks * kBlock);
    }
    std::vector<juce::AudioPlayHead*> ownHeads;
    for (int i = 0; i < stemCount; ++i)
    {
        ownHeads.push_back (stems[(size_t) i]->processor->getPlayHead());
        // The processor keeps this address, so heads must not be resized while rendering; release
        // puts the old play heads back before heads goes away.
        stems[(size_t) i]->processor->setPlayHead (&heads[(size_t) i]);
    }

    std::int64_t runStart = 0;
    int runBlocks = 0;
    auto renderShare = [&] (int worker, juce::MidiBuffer& midi) {
        // Stems are dealt out in strides: with 5 stems and 2 workers, worker 0 takes 0, 2 and 4
        // and worker 1 takes 1 and 3. No stem has two workers, so its processor, head and buffer
        // need no lock.
        for (int i = worker; i < stemCount; i += workers)
        {
            auto& stem = *stems[(size_t) i];
            for (int b = 0; b < runBlocks; ++b)
            {
                const auto position = runStart + (std::int64_t) b * kBlock;
                const int m = (int) std::min<std::int64_t> (kBlock, count - position);
                heads[(size_t) i].position = position;
                stem.renderBlock (m, position, true, songLength, midi);
                // Plain copies: the processor wrote through a view, so the scratch's own
                // "is clear" mark may be stale.
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::copy (runs[(size_t) i].getWritePointer (ch, b * kBlock),
                                                       stem.scratch.getReadPointer (ch), m);
            }
        }
    };

    // Two meetings per run: the workers start it together and hand it over together.
    std::atomic<bool> finished { false };
    std::barrier meeting (workers);
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread does the share of worker 0.
    for (int w = 1; w < workers; ++w)
    {
        try
        {
            threads.emplace_back ([&, w] {
                juce::MidiBuffer midi;
                midi.ensureSize (256);
                for (;;)
                {
                    meeting.arrive_and_wait();
                    // Looked at right after the start meeting, the one place where release lets
                    // the threads go.
                    if (finished)
                        return;
                    renderShare (w, midi);
                    meeting.arrive_and_wait();
                }
            });
        }
        catch (const std::system_error&)
        {
            break; // the threads that started share the stems
        }
    }
    // Takes the threads that never started out of the barrier, or the others would wait for them
    // forever. With 4 workers wanted and 1 thread started, this drops 2 and leaves the barrier at
    // 2.
    for (int missing = (int) threads.size() + 1; missing < workers; ++missing)
        meeting.arrive_and_drop();
    // The calling thread has not arrived at a meeting yet, so no worker can read the old count in
    // renderShare before this is set.
    workers = (int) threads.size() + 1;

    // Between two runs the workers wait at the start; this lets them go, whatever ended the
    // render (a sink that throws included).
    auto release = [&] {
        // Set before the meeting, so that the woken threads see it and return. They are joined
        // before the play heads are restored, as they use the processors until then.
        finished = true;
        if (workers > 1)
            meeting.arrive_and_wait();
        for (auto& t : threads)
            t.join();
        for (int i = 0; i < stemCount; ++i)
            stems[(size_t) i]->processor->setPlayHead (ownHeads[(size_t) i]);
    };

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, kBlock);
    std::int64_t done = 0;
    try
    {
        bool wanted = true;
        while (wanted && runStart < count)
        {
            // Rounds up so that a partial last block counts: 2 blocks and 1 sample left give 3.
            runBlocks = (int) std::min<std::int64_t> (kRunBlocks, (count - runStart + kBlock - 1) / kBlock);
            if (workers > 1)
                meeting.arrive_and_wait();
            renderShare (0, midi);
            if (workers > 1)
                meeting.arrive_and_wait();

            for (int b = 0; b < runBlocks && wanted; ++b)
            {
                // done equals runStart + b * kBlock here, so m matches the length that renderShare
                // used for this block.
                const int m = (int) std::min<std::int64_t> (kBlock, count - done);
                for (int ch = 0; ch < 2; ++ch)
                {
                    auto* out = block.getWritePointer (ch);
                    // Clears the whole block, so a short last one is followed by silence and not
                    // by old samples.
                    juce::FloatVectorOperations::clear (out, kBlock);
                    for (int i = 0; i < stemCount; ++i)
                        juce::FloatVectorOperations::add (out, runs[(size_t) i].getReadPointer (ch, b * kBlock), m);
                }
                // When the sink returns false, the rest of the run is dropped, though it is
                // already rendered. The refused block still counts in done.
                wanted = sink (block, m);
                done += m;
            }
            runStart += (std::int64_t) runBlocks * kBlock;
        }
    }
    catch (...)
    {
        release();
        throw;
    }
    release();
    return done;
}
} // namespace sennwick::standalone
