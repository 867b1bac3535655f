/*
 * Exports sessions to WAV files and checks both the files and the state in which the session and
 * the folder are left. Pass-through stems carry a ramp and a constant, so that a sample read back
 * can be worked out by hand, and they record the blocks they were asked to render. Failures are
 * provoked with a folder that refuses new files and with a limit on file size. The last test turns
 * to real processors and holds the offline render against playback, block after block.
 */
#include "standalone/StemSession.h"
#include "support/StemTestKit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace sennwick;
using namespace sennwick::standalone;
using namespace sennwick::standalone::testkit;

namespace
{
// Keeps a session without a processor factory, because its stems are added directly by loadSong
// and do not come from files.
class MixExportTest : public SessionTest
{
protected:
    /** One pass-through stereo stem of length samples: a ramp of -0.5 .. 0.5 on the left, a
        constant 0.25 on the right. */
    void loadSong (int length)
    {
        // The ramp stops one step short of 0.5: with a length of 1000, sample 999 is -0.5 + 0.999
        // = 0.499. Different signals left and right would show swapped channels.
        addStem (session, bufferOf (2, length, [length] (int c, int i) {
                     return c == 0 ? -0.5f + (float) i / (float) length : 0.25f;
                 }));
        session.prepare (44100.0, StemSession::kExportBlock);
    }

    // Opens an exported file for checking; null when it is not a readable WAV.
    std::unique_ptr<juce::AudioFormatReader> readBack (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The reader takes over the released stream, and the final true has the stream deleted
        // when no reader can be made.
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }

    /** Files in the folder other than the ones named. */
    int strayFiles (const juce::File& dir, const juce::StringArray& known)
    {
        // Counts what an export left lying about, such as a half-written file under another name.
        // Subfolders are not searched.
        int n = 0;
        for (const auto& f : dir.findChildFiles (juce::File::findFiles, false))
            if (! known.contains (f.getFileName()))
                ++n;
        return n;
    }

    // Declared before the session, so the session is destroyed first, while its folder still
    // exists.
    ScratchFolder folder;
    StemSession session { nullptr, DemoSong::disabled() };
};
} // namespace

TEST_F (MixExportTest, WritesTheWholeSongAs24BitStereo)
{
    loadSong (1000);
    const auto target = folder / "mix.wav";
    juce::String error;
    ASSERT_TRUE (session.exportMix (target, session.getLength(), error)) << error;
    EXPECT_TRUE (error.isEmpty());

    std::vector<int> blocks;
    for (auto& call : passThrough (session, 0).calls)
        blocks.push_back (call.numSamples);
    // 1000 samples make one block of 512 and a rest of 488. The exact list also shows that the
    // song was rendered once and not padded to a full block.
    EXPECT_EQ (blocks, (std::vector<int> { 512, 488 }));

    auto reader = readBack (target);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 1000);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    juce::AudioBuffer<float> back (2, 1000);
    reader->read (&back, 0, 1000, 0, true, true);
    // The largest magnitude is that of the first sample, -0.5. A 24-bit step is about 1.2e-7, so
    // the tolerance of 1e-6 leaves room for the rounding.
    EXPECT_NEAR (back.getMagnitude (0, 0, 1000), 0.5f, 1e-6);
    EXPECT_NEAR (back.getSample (0, 999), 0.499f, 1e-6);
    EXPECT_NEAR (back.getMagnitude (1, 0, 1000), 0.25f, 1e-6);
    EXPECT_EQ (strayFiles (folder.folder, { "mix.wav" }), 0);

    // The offline render is the same mix.
    const auto offline = session.renderOffline (5000);
    // 5000 samples were asked for, but the render ends with the song at 1000.
    ASSERT_EQ (offline.getNumSamples(), 1000);
    // Closer than the check on the file, because these samples were not rounded to 24 bits.
    EXPECT_NEAR (offline.getSample (0, 999), 0.499f, 1e-7);
}

// Sets up a stopped transport with a loop and a seek that no render has taken up yet, then expects
// the export to ignore them while it writes and to leave them in place.
TEST_F (MixExportTest, PlayStateAndAPendingSeekSurviveTheExport)
{
    loadSong (3000);
    // Replaces the block size set by loadSong with a smaller one, so the export starts from a
    // session prepared for other blocks than its own.
    session.prepare (44100.0, 256);
    session.getTransport().setLoop (1000, 2000);
    session.getTransport().setPlaying (false);
    session.getTransport().seek (1500);

    juce::String error;
    ASSERT_TRUE (session.exportMix (folder / "mix.wav", session.getLength(), error)) << error;
    // The whole song is written, not the 1000 samples between the loop points.
    EXPECT_EQ (readBack (folder / "mix.wav")->lengthInSamples, 3000);
    // The export starts at the beginning of the song, although a seek to 1500 is waiting.
    EXPECT_EQ (passThrough (session, 0).calls.front().position, 0);
    EXPECT_EQ (session.getTransport().loop().start, 1000);
    EXPECT_EQ (session.getTransport().loop().end, 2000);
    EXPECT_FALSE (session.getTransport().isPlaying());
    EXPECT_EQ (session.getTransport().position(), 0);
    // The seek asked for before the export is where playback goes on.
    EXPECT_EQ (session.getTransport().seekTarget(), 1500);
    session.prepare (44100.0, 256);
    juce::AudioBuffer<float> out (2, 64);
    session.render (out.getArrayOfWritePointers(), 2, 64);
    // The render takes up the waiting seek. As the transport is stopped, the position stays at
    // 1500 and does not go on to 1564.
    EXPECT_EQ (session.getTransport().position(), 1500);
}

TEST_F (MixExportTest, ReplacesALongerFileWhole)
{
    loadSong (600);
    const auto target = folder / "mix.wav";
    // One second, 44100 samples, against the 600 of the new mix: writing over its start alone
    // would leave a long tail.
    writeTone (target, 44100.0, 2, 44100);
    juce::String error;
    ASSERT_TRUE (session.exportMix (target, session.getLength(), error)) << error;
    EXPECT_EQ (readBack (target)->lengthInSamples, 600);
    // 600 samples × 2 channels × 3 bytes are 3600 bytes of audio; the other 1024 leave room for
    // the header.
    EXPECT_LT (target.getSize(), 600 * 6 + 1024) << "nothing of the old file remains";
}

TEST_F (MixExportTest, AFolderThatCannotBeWritten)
{
    loadSong (600);
    const auto locked = folder / "locked";
    locked.createDirectory();
    ::chmod (locked.getFullPathName().toRawUTF8(), 0555);
    // Root writes into any folder; /proc refuses new files even to root.
    const bool lockHolds = ! locked.getChildFile ("probe").create().wasOk();
    for (const auto& target : { locked.getChildFile ("mix.wav"), juce::File ("/proc/sennwick-mix.wav") })
    {
        // Where the probe could be created, the folder does not refuse files and the case would
        // prove nothing. The /proc case still runs.
        if (target.isAChildOf (locked) && ! lockHolds)
            continue;
        juce::String error;
        EXPECT_FALSE (session.exportMix (target, session.getLength(), error));
        EXPECT_EQ (error, "cannot write " + target.getFullPathName());
        EXPECT_FALSE (target.exists());
    }
    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
    // The probe is allowed for, since it stays behind where the lock did not hold.
    EXPECT_EQ (strayFiles (locked, { "probe" }), 0);
}

TEST_F (MixExportTest, AFailedWriteLeavesTheOlderFileAsItWas)
{
    // Two seconds take 88,200 × 6 = 529,200 bytes, well over the limit of 65,536 set below.
    loadSong (44100 * 2);
    const auto target = folder / "mix.wav";
    target.replaceWithText ("the mix from yesterday");

    // Files may grow to 64 kB only: the export's writes fail part way.
    rlimit saved {};
    ::getrlimit (RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process when a file would pass the limit. While it is ignored,
    // the write returns an error instead, which is what the export has to handle.
    auto* oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers the soft limit alone. A process without privileges could not raise the hard limit
    // again.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
    juce::String error;
    // The result is kept and checked later, so that the limit and the signal handler are back in
    // place before the checks run.
    const bool ok = session.exportMix (target, session.getLength(), error);
    ::setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (ok);
    EXPECT_EQ (error, "write failed");
    // The export failed part way, yet the old text is whole: an unfinished mix must not reach the
    // target, nor stay beside it under another name.
    EXPECT_EQ (target.loadFileAsString(), "the mix from yesterday");
    EXPECT_EQ (strayFiles (folder.folder, { "mix.wav" }), 0);
    EXPECT_FALSE (session.getTransport().isPlaying());
}

TEST_F (MixExportTest, StreamsBlocksToTheFileAsItRenders)
{
    // A minute of song: by the time the last block renders, most of the file is on disk.
    loadSong (44100 * 60);
    const auto target = folder / "mix.wav";
    std::int64_t largestSeen = 0;
    int block = 0;
    passThrough (session, 0).onBlock = [&] {
        // Looks at the folder on every 500th block. The song has 5168 blocks of 512, so the last
        // look comes at block 5000.
        if (++block % 500 != 0)
            return;
        // Takes the largest file of the folder, whatever its name, because the mix need not carry
        // its final name while it is being written.
        for (const auto& f : folder.folder.findChildFiles (juce::File::findFiles, false))
            largestSeen = std::max (largestSeen, (std::int64_t) f.getSize());
    };
    juce::String error;
    ASSERT_TRUE (session.exportMix (target, session.getLength(), error)) << error;
    // The whole song takes 2,646,000 × 6 = 15,876,000 bytes, and nine tenths of that are
    // 14,288,400. The 4999 blocks before the last look hold 15,356,928, so an export that keeps up
    // passes, while one that gathers the song in memory first does not.
    EXPECT_GT (largestSeen, (std::int64_t) (44100 * 60 * 6 * 0.9));
    EXPECT_EQ (readBack (target)->lengthInSamples, 44100 * 60);
}

TEST_F (MixExportTest, OfflineMixIsPlaybackSampleForSample)
{
    // Real processors, several stems, the stems shared among threads: the same samples as the
    // device callback would render block after block.
    StemSession real (makeStandaloneProcessor, DemoSong::disabled());
    const int length = 48000;
    for (int s = 0; s < 5; ++s)
    {
        auto stem = std::make_unique<StemSession::Stem>();
        // Stems of different lengths, padded to the song as a load pads them.
        stem->samples = bufferOf (s % 2 == 0 ? 2 : 1, length, [s] (int c, int i) {
            return i < length - 5000 * s ? 0.3f * (float) std::sin (0.01 * (s + 1) * i + c) : 0.0f;
        });
        stem->processor = makeStandaloneProcessor();
        real.addStem (std::move (stem));
    }

    real.prepare (48000.0, StemSession::kExportBlock);
    real.getTransport().setPlaying (true);
    juce::AudioBuffer<float> playback (2, length);
    for (int offset = 0; offset < length; offset += StemSession::kExportBlock)
    {
        float* outs[] = { playback.getWritePointer (0, offset), playback.getWritePointer (1, offset) };
        // 48,000 samples are 93 full blocks and a last one of 384, which std::min cuts to what is
        // left of the buffer.
        real.render (outs, 2, std::min (StemSession::kExportBlock, length - offset));
    }
    real.getTransport().setPlaying (false);

    const auto offline = real.renderOffline (length);
    ASSERT_EQ (offline.getNumSamples(), length);
    // Two silent buffers would be equal as well, so the mix must hold sound for the comparison to
    // mean something.
    ASSERT_GT (offline.getMagnitude (0, length), 0.01f);
    // Counts unequal samples, with no tolerance, so that a mismatch gives one failure with a
    // number instead of thousands of lines.
    int differing = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            differing += offline.getSample (ch, i) != playback.getSample (ch, i);
    EXPECT_EQ (differing, 0);
    EXPECT_EQ (real.getTransport().position(), 0);
    // After the offline render the processors must again ask the session's own head for their
    // position.
    EXPECT_EQ (real.getStems()[0]->processor->getPlayHead(), &real.getHead());
}
