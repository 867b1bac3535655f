/*
 * Renders songs through a StemSession, mostly with pass-through processors that log the size,
 * position and play state of each block they get, so a test can read from the log how a device
 * block was cut up. Ramps as stem content make every output sample tell its source position. A
 * test adds stems, calls prepare, sets the transport and then renders; the render workers come up
 * in prepare and end with reset or clear. Two sessions of real processors, one with workers and
 * one without, are compared bit for bit.
 */
#include "standalone/StemParameters.h"
#include "standalone/StemSession.h"
#include "support/StemTestKit.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <system_error>
#include <thread>

using namespace sennwick;
using namespace sennwick::standalone;
using namespace sennwick::standalone::testkit;

namespace
{
// Fixture for songs of pass-through stems. The session is built without a processor factory, as
// the tests add the stems themselves.
class StemSessionTest : public SessionTest
{
protected:
    /** One stereo pass-through stem of length samples, channel 0 = i + 1, channel 1 = -(i + 1). */
    void loadRamp (int length, int blockSize = 512)
    {
        // Sample i holds i + 1, so an output of 2100 came from index 2099 and 0 can only be
        // silence. Whole numbers of this size are exact in a float, which allows comparing with
        // EXPECT_EQ.
        addStem (session, bufferOf (2, length, [] (int c, int i) { return (c == 0 ? 1.0f : -1.0f) * (float) (i + 1); }));
        session.prepare (48000.0, blockSize);
    }

    std::vector<int> chunkSizes (size_t stem = 0)
    {
        // The log grows with every render since the stem was added, so these lists cover all
        // renders so far and not just the latest.
        std::vector<int> sizes;
        for (auto& call : passThrough (session, stem).calls)
            sizes.push_back (call.numSamples);
        return sizes;
    }

    std::vector<std::int64_t> chunkPositions (size_t stem = 0)
    {
        std::vector<std::int64_t> positions;
        for (auto& call : passThrough (session, stem).calls)
            positions.push_back (call.position);
        return positions;
    }

    /** Renders n samples into two channels and returns them. */
    juce::AudioBuffer<float> render (int n, int channels = 2)
    {
        juce::AudioBuffer<float> out (channels, n);
        // A new juce::AudioBuffer does not clear its samples, so this gives render a known start.
        out.clear();
        session.render (out.getArrayOfWritePointers(), channels, n);
        return out;
    }

    StemSession session { nullptr, DemoSong::disabled() };
};

/** Six stems of real processors in the Concert Hall, each at its own place, with renderWorkers
    audio workers, prepared for 256-sample blocks. */
std::unique_ptr<StemSession> concertHall (int renderWorkers)
{
    auto session = std::make_unique<StemSession> (makeStandaloneProcessor, DemoSong::disabled());
    // Has to come before prepare, which is where the workers are started.
    session->setRenderWorkers (renderWorkers);
    const int length = 20000;
    for (int s = 0; s < 6; ++s)
    {
        auto stem = std::make_unique<StemSession::Stem>();
        // Stems 0 and 3 are mono, the others stereo. Each sounds for 3000 samples and is silent
        // for 1000, so that the room's tail is also rendered without input.
        stem->samples = bufferOf (s % 3 == 0 ? 1 : 2, length, [s] (int c, int i) {
            return 0.3f * (float) std::sin (0.002 * (s + 2) * i + c) * (i % 4000 < 3000 ? 1.0f : 0.0f);
        });
        stem->processor = makeStandaloneProcessor();
        setPlainParameter (*stem->processor, "room", 5.0f);
        // Spreads the six stems from -0.9 to 0.85 in x, and below from 0 to 0.5 in z.
        setPlainParameter (*stem->processor, "x", -0.9f + 0.35f * (float) s);
        setPlainParameter (*stem->processor, "z", 0.1f * (float) s);
        session->addStem (std::move (stem));
    }
    session->prepare (48000.0, 256);
    return session;
}
} // namespace

TEST_F (StemSessionTest, WithoutStemsRendersSilenceAndKeepsTheSeek)
{
    // Filled with 0.5 to show that the silence is written and not just left over. The null channel
    // between the two has to be skipped.
    std::vector<float> left (64, 0.5f), right (64, 0.5f);
    float* outs[] = { left.data(), nullptr, right.data() };
    session.getTransport().seek (300);
    session.getTransport().setPlaying (true);
    session.render (outs, 3, 64);
    EXPECT_EQ (juce::FloatVectorOperations::findMaximum (left.data(), 64), 0.0f);
    EXPECT_EQ (juce::FloatVectorOperations::findMaximum (right.data(), 64), 0.0f);
    // Without a song the seek is not used up; it stays pending for the stems that come later.
    EXPECT_EQ (session.getTransport().seekTarget(), 300);
}

TEST_F (StemSessionTest, DeviceBlocksAreChunkedAtTheBlockSize)
{
    loadRamp (5000);
    session.getTransport().setPlaying (true);
    const auto out = render (1000);
    EXPECT_EQ (chunkSizes(), (std::vector<int> { 512, 488 }));
    EXPECT_EQ (chunkPositions(), (std::vector<std::int64_t> { 0, 512 }));
    EXPECT_EQ (session.getTransport().position(), 1000);
    // The pass-through processors hand the song back sample for sample.
    EXPECT_EQ (out.getSample (0, 0), 1.0f);
    EXPECT_EQ (out.getSample (0, 999), 1000.0f);
    // Index 600 lies in the second chunk, 88 samples in, so this also checks that the chunks join
    // up.
    EXPECT_EQ (out.getSample (1, 600), -601.0f);
}

TEST_F (StemSessionTest, ChunksNeverCrossTheLoopEnd)
{
    loadRamp (5000);
    session.getTransport().setLoop (1000, 2100);
    session.getTransport().seek (2000);
    session.getTransport().setPlaying (true);
    const auto out = render (512);
    // From 2000 there are 100 samples to the loop's end, which is itself not played; the other 412
    // start at 1000 and leave the position at 1412.
    EXPECT_EQ (chunkSizes(), (std::vector<int> { 100, 412 }));
    EXPECT_EQ (chunkPositions(), (std::vector<std::int64_t> { 2000, 1000 }));
    EXPECT_EQ (session.getTransport().position(), 1412);
    // Index 2099, the last in the loop, holds 2100; the next sample comes from index 1000 and
    // holds 1001.
    EXPECT_EQ (out.getSample (0, 99), 2100.0f);
    EXPECT_EQ (out.getSample (0, 100), 1001.0f);
}

TEST_F (StemSessionTest, LoopRegionsOutsideTheSongPlayTheWholeSong)
{
    struct Case
    {
        // In the first four cases 100 samples are left from 4900, so a block of 512 goes on from 0
        // to 412. In the last two the block starts at 1000 and ends at 1512.
        std::int64_t loopStart, loopEnd, seek;
        std::vector<std::int64_t> positions;
        std::int64_t after;
    };
    const Case cases[] = {
        { 0, 0, 4900, { 4900, 0 }, 412 },          // no loop: at the end the song starts again
        { 3000, 2000, 4900, { 4900, 0 }, 412 },    // end before start
        { 1000, 6000, 4900, { 4900, 0 }, 412 },    // end beyond the song
        { -100, 1000, 4900, { 4900, 0 }, 412 },    // a start before the song
        { 1000, 2000, 3000, { 1000 }, 1512 },      // a seek outside the loop starts at its start
        { 1000, 2000, 500, { 1000 }, 1512 },
    };
    for (const auto& c : cases)
    {
        // Drops the last case's stem together with its log. Loop and playing outlive a clear, so
        // each case sets them again.
        session.clear();
        loadRamp (5000);
        session.getTransport().setLoop (c.loopStart, c.loopEnd);
        session.getTransport().seek (c.seek);
        session.getTransport().setPlaying (true);
        render (512);
        EXPECT_EQ (chunkPositions(), c.positions) << c.loopStart << ".." << c.loopEnd;
        EXPECT_EQ (session.getTransport().position(), c.after) << c.loopStart << ".." << c.loopEnd;
        EXPECT_TRUE (session.getTransport().isPlaying());
    }
}

TEST_F (StemSessionTest, PausedSongRunsTheProcessorsOnSilence)
{
    loadRamp (5000);
    session.getTransport().seek (700);
    const auto out = render (600);
    EXPECT_EQ (chunkSizes(), (std::vector<int> { 512, 88 }));
    // Both chunks report 700: the seek is taken while paused, but the position does not move on
    // between chunks.
    EXPECT_EQ (chunkPositions(), (std::vector<std::int64_t> { 700, 700 }));
    EXPECT_FALSE (passThrough (session, 0).calls[0].playing);
    EXPECT_EQ (out.getMagnitude (0, 600), 0.0f);
    EXPECT_EQ (session.getTransport().position(), 700);
}

TEST_F (StemSessionTest, MonoStemGetsOneInputAndStemsAreSummed)
{
    addStem (session, bufferOf (1, 1000, [] (int, int i) { return 0.001f * (float) i; }));
    // Constant and different on each side, so the sums below show which output a stem reached.
    addStem (session, bufferOf (2, 1000, [] (int c, int) { return c == 0 ? 0.25f : 0.5f; }));
    session.prepare (44100.0, 256);
    EXPECT_EQ (session.getStems()[0]->processor->getTotalNumInputChannels(), 1);
    EXPECT_EQ (session.getStems()[1]->processor->getTotalNumInputChannels(), 2);
    EXPECT_EQ (session.getStems()[0]->scratch.getNumSamples(), 256);

    session.getTransport().setPlaying (true);
    const auto out = render (256);
    // The mono stem's processor finds nothing in its second channel: the song is not copied into
    // it.
    EXPECT_EQ (passThrough (session, 0).calls[0].secondChannelPeak, 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 100), 0.1f + 0.25f);
    // The mono stem's 0.1 is missing on this side, since a pass-through leaves its one channel
    // where it was.
    EXPECT_FLOAT_EQ (out.getSample (1, 100), 0.5f);
}

TEST_F (StemSessionTest, OutputChannelCountsBelowAndAboveTwo)
{
    loadRamp (2000);
    session.getTransport().setPlaying (true);
    const auto one = render (100, 1);
    EXPECT_EQ (one.getSample (0, 9), 10.0f);

    const auto three = render (100, 3);
    // The first render played 100 samples, so this one starts at index 100, which holds 101.
    EXPECT_EQ (three.getSample (0, 0), 101.0f);
    EXPECT_EQ (three.getSample (1, 0), -101.0f);
    // Outputs beyond the stereo pair are silent.
    EXPECT_EQ (three.getMagnitude (2, 0, 100), 0.0f);
}

TEST_F (StemSessionTest, HeadReportsSamplesSecondsAndPlaying)
{
    StemSession::Head head;
    head.sampleRate = 44100.0;
    head.position = 88200;
    head.playing = true;
    const auto info = head.getPosition();
    ASSERT_TRUE (info.hasValue());
    EXPECT_EQ (*info->getTimeInSamples(), 88200);
    // 88200 samples at 44100 Hz.
    EXPECT_DOUBLE_EQ (*info->getTimeInSeconds(), 2.0);
    EXPECT_TRUE (info->getIsPlaying());
    // Tempo and loop points stay unset, so a processor can tell them from real values.
    EXPECT_FALSE (info->getBpm().hasValue());
    EXPECT_FALSE (info->getLoopPoints().hasValue());
    EXPECT_FALSE (head.canControlTransport());
}

TEST_F (StemSessionTest, ClearKeepsPlayingAndTheLoop)
{
    loadRamp (2000);
    session.getTransport().setPlaying (true);
    session.getTransport().setLoop (10, 20);
    render (300);
    session.clear();
    EXPECT_TRUE (session.getStems().empty());
    // Clear resets what belongs to the song, meaning stems, length, position and pending seek, and
    // leaves what the user set on the transport. A seek target of -1 stands for none pending.
    EXPECT_TRUE (session.getTransport().isPlaying());
    EXPECT_EQ (session.getTransport().loop().end, 20);
    EXPECT_EQ (session.getLength(), 0);
    EXPECT_EQ (session.getTransport().position(), 0);
    EXPECT_EQ (session.getTransport().seekTarget(), -1);
}

TEST_F (StemSessionTest, ResetDetachesEveryProcessor)
{
    loadRamp (100);
    // Processors hold a plain pointer to the session's own head, set by the time prepare returns.
    // Reset takes it back, so that none is left pointing into the session.
    EXPECT_EQ (session.getStems()[0]->processor->getPlayHead(), &session.getHead());
    session.reset();
    EXPECT_EQ (session.getStems()[0]->processor->getPlayHead(), nullptr);
}

TEST_F (StemSessionTest, WorkersRenderTheSerialMixBitForBit)
{
    const testsupport::Watchdog watchdog ("the pooled and the serial render");
    auto serial = concertHall (0);
    auto pooled = concertHall (3);
    ASSERT_EQ (serial->renderWorkerCount(), 0);
    ASSERT_EQ (pooled->renderWorkerCount(), 3);

    // 300 is more than the prepared 256, so each block is rendered as two chunks or more.
    juce::AudioBuffer<float> a (2, 300), b (2, 300);
    int differingBlocks = 0;
    for (int block = 0; block < 120; ++block)
    {
        for (auto* s : { serial.get(), pooled.get() })
        {
            // From 15000 the song of 20000 ends within block 36, so the start over is compared as
            // well before the loop comes at block 40.
            if (block == 20)
                s->getTransport().seek (15000);
            if (block == 40)
            {
                s->getTransport().setLoop (2000, 4100);
            }
            // A pause renders the tails on silence, then playing goes on.
            s->getTransport().setPlaying (block < 70 || block >= 90);
        }
        a.clear();
        b.clear();
        serial->render (a.getArrayOfWritePointers(), 2, 300);
        pooled->render (b.getArrayOfWritePointers(), 2, 300);
        for (int ch = 0; ch < 2; ++ch)
            differingBlocks += std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), 300 * sizeof (float)) != 0;
        if (block == 100)
        {
            // Two silent sessions would also be equal; this makes sure that there is something to
            // compare.
            EXPECT_GT (a.getMagnitude (0, 300), 0.001f) << "the song is heard";
        }
    }
    EXPECT_EQ (differingBlocks, 0);
    EXPECT_EQ (serial->getTransport().position(), pooled->getTransport().position());
}

TEST_F (StemSessionTest, EachStemStaysOnOneThreadAndEveryStemSeesTheChunksHead)
{
    const testsupport::Watchdog watchdog ("the pooled render");
    session.setRenderWorkers (3);
    for (int s = 0; s < 8; ++s)
        addStem (session, bufferOf (2, 5000, [s] (int c, int i) { return (c == 0 ? 1.0f : -1.0f) * (float) (s * 10000 + i); }));
    // Sized before rendering, with one inner vector for each stem. A stem's calls come from a
    // single thread, so the push_backs need no lock.
    std::vector<std::vector<std::thread::id>> threads (8);
    for (size_t s = 0; s < 8; ++s)
        passThrough (session, s).onBlock = [&threads, s] { threads[s].push_back (std::this_thread::get_id()); };
    session.prepare (48000.0, 512);
    ASSERT_EQ (session.renderWorkerCount(), 3);

    session.getTransport().setLoop (1000, 2100);
    session.getTransport().seek (2000);
    session.getTransport().setPlaying (true);
    const auto out = render (1000); // chunks at 2000 (100), 1000 (512), 1512 (388)
    EXPECT_EQ (chunkPositions (0), (std::vector<std::int64_t> { 2000, 1000, 1512 }));
    // The last chunk starts at 1512 and has 388 samples, so output 999 is source index 1899. The
    // sum over eight stems is 280000 + 8 * 1899 = 295192, which a float holds exactly.
    float expected = 0;
    for (int s = 0; s < 8; ++s)
        expected += (float) (s * 10000 + 1899);
    EXPECT_EQ (out.getSample (0, 999), expected);

    session.getTransport().setPlaying (false);
    // Paused, the 512 samples make one chunk at 1900, the fourth for each stem.
    render (512);

    std::set<std::thread::id> used;
    for (size_t s = 0; s < 8; ++s)
    {
        EXPECT_EQ (chunkPositions (s), (std::vector<std::int64_t> { 2000, 1000, 1512, 1900 })) << "stem " << s;
        EXPECT_FALSE (passThrough (session, s).calls.back().playing) << "stem " << s;
        ASSERT_EQ (threads[s].size(), 4u);
        EXPECT_EQ (std::set<std::thread::id> (threads[s].begin(), threads[s].end()).size(), 1u) << "stem " << s << " changed threads";
        used.insert (threads[s].front());
    }
    // Three workers and the caller, none of them idle with eight stems.
    EXPECT_EQ (used.size(), 4u);

    // The workers end with the device's stop and start again with the next preparation.
    session.reset();
    // The number asked for outlives the reset: the next prepare brings up three workers without
    // another setRenderWorkers.
    EXPECT_EQ (session.renderWorkerCount(), 0);
    session.prepare (48000.0, 512);
    EXPECT_EQ (session.renderWorkerCount(), 3);
    session.clear();
    EXPECT_EQ (session.renderWorkerCount(), 0);
}

TEST_F (StemSessionTest, WorkersThatCannotStartLeaveTheSerialRender)
{
    // Refuses every start, so the pool ends up without a worker and prepare must still succeed.
    session.setRenderWorkers (3, [] (std::function<void()>) -> std::thread {
        throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
    });
    // One vector shared by all stems and without a lock, which holds only because every stem runs
    // on the calling thread here.
    std::vector<std::thread::id> threads;
    for (int s = 0; s < 3; ++s)
        addStem (session, bufferOf (2, 2000, [s] (int, int i) { return (float) (s + 1) * (float) i; }));
    for (size_t s = 0; s < 3; ++s)
        passThrough (session, s).onBlock = [&threads] { threads.push_back (std::this_thread::get_id()); };
    session.prepare (48000.0, 256);
    EXPECT_EQ (session.renderWorkerCount(), 0);

    session.getTransport().setPlaying (true);
    const auto out = render (256);
    // The stems scale the ramp by 1, 2 and 3, which makes 6 times index 100.
    EXPECT_EQ (out.getSample (0, 100), 6.0f * 100.0f);
    // 256 samples are one chunk, so there are three entries, one for each stem.
    EXPECT_EQ (threads, std::vector<std::thread::id> (3, std::this_thread::get_id()));
}
