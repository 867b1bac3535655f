#include "standalone/StemSession.h"
#include "support/StemTestKit.h"

#include "core/stage/TrackRoles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

using namespace sennwick;
using namespace sennwick::standalone;
using namespace sennwick::standalone::testkit;

namespace
{
class StemLoadingTest : public SessionTest
{
protected:
    StemLoadResult load (const juce::Array<juce::File>& files, double rate = 48000.0, bool sort = true)
    {
        return session.loadFolder (files, rate, sort);
    }

    std::uint32_t colourOf (size_t stem)
    {
        return session.stems[stem]->processor->withDocument ([] (const stage::StageDocument& d) { return d.colour; });
    }

    ScratchFolder folder;
    StemSession session { makeStandaloneProcessor, DemoSong::disabled() };
};

bool holds (const juce::StringArray& texts, const juce::String& text)
{
    return texts.contains (text);
}
} // namespace

TEST_F (StemLoadingTest, SixtyFourFilesLoadAndSixtyFiveDoNot)
{
    juce::Array<juce::File> files;
    for (int i = 0; i < 65; ++i)
    {
        files.add (folder / ("stem " + juce::String (i).paddedLeft ('0', 2) + ".wav"));
        writeTone (files.getLast(), 48000.0, 1, 64, 16);
    }

    const auto tooMany = load (files);
    EXPECT_EQ (tooMany.message, "This folder has 65 audio files. Sennwick supports up to 64 stems in one session.");
    EXPECT_EQ (tooMany.stemCount, 0);
    EXPECT_TRUE (session.stems.empty());

    files.removeLast();
    const auto all = load (files);
    EXPECT_TRUE (all.message.isEmpty()) << all.message;
    EXPECT_EQ (all.stemCount, 64);
    EXPECT_EQ (session.stems.size(), 64u);
    EXPECT_EQ (all.length, 64);
}

TEST_F (StemLoadingTest, LongFilesAreCutToTwelveMinutes)
{
    // Headers that claim 13 minutes and 4 GB of 8 kHz mono; the readers believe them.
    writeWavHeader (folder / "thirteen.wav", 1, 8000, 16, 13 * 60 * 8000 * 2, 4000);
    writeWavHeader (folder / "four gigabytes.wav", 1, 8000, 16, 0xfffffff0u, 4000);
    const auto result = load ({ folder / "thirteen.wav", folder / "four gigabytes.wav" }, 8000.0);
    ASSERT_TRUE (result.message.isEmpty()) << result.message;
    EXPECT_EQ (result.stemCount, 2);
    EXPECT_EQ (result.length, 720 * 8000);
    EXPECT_TRUE (holds (result.warnings, "thirteen.wav: longer than 12 minutes, using the first 12"));
    EXPECT_TRUE (holds (result.warnings, "four gigabytes.wav: longer than 12 minutes, using the first 12"));
}

TEST_F (StemLoadingTest, RatesAwayFromTheDeviceAreResampled)
{
    writeTone (folder / "a.wav", 44100.0, 2, 10000);
    auto result = load ({ folder / "a.wav" });
    EXPECT_EQ (result.length, (std::int64_t) std::floor (10000 / (44100.0 / 48000.0)));
    EXPECT_EQ (result.sampleRate, 48000.0);

    // Half a hertz or less is left as it is.
    writeTone (folder / "b.wav", 48000.0, 1, 100000);
    EXPECT_EQ (load ({ folder / "b.wav" }, 48000.5).length, 100000);
    EXPECT_EQ (load ({ folder / "b.wav" }, 48000.6).length, 100001);

    for (double rate : { 7999.0, 192001.0, std::nan ("") })
    {
        result = load ({ folder / "b.wav" }, rate);
        EXPECT_EQ (result.message, "The audio device sample rate is outside Sennwick's supported 8-192 kHz range.");
        EXPECT_TRUE (session.stems.empty());
    }
}

TEST_F (StemLoadingTest, MixedRatesAndChannelCountsShareOneTimeline)
{
    writeTone (folder / "mono.wav", 44100.0, 1, 4410);
    writeTone (folder / "stereo.flac", 48000.0, 2, 2000);
    writeTone (folder / "surround.wav", 96000.0, 6, 9600);
    writeTone (folder / "old.aiff", 22050.0, 2, 22050);

    const auto result = load ({ folder / "surround.wav", folder / "stereo.flac", folder / "old.aiff", folder / "mono.wav" });
    ASSERT_TRUE (result.message.isEmpty()) << result.message;
    EXPECT_EQ (result.stemCount, 4);
    EXPECT_EQ (result.warnings, juce::StringArray ("surround.wav: 6 channels, using the first two"));
    EXPECT_EQ (result.length, 48000);

    // Sorted by path: mono, old, stereo, surround.
    ASSERT_EQ (session.stems.size(), 4u);
    EXPECT_EQ (session.stems[0]->name, "mono");
    EXPECT_EQ (session.stems[0]->samples.getNumChannels(), 1);
    EXPECT_EQ (session.stems[3]->name, "surround");
    EXPECT_EQ (session.stems[3]->samples.getNumChannels(), 2);
    for (auto& stem : session.stems)
        EXPECT_EQ (stem->samples.getNumSamples(), 48000) << stem->name;

    // The stereo stem at the device rate is its file sample for sample, then silence.
    auto& stereo = session.stems[2]->samples;
    EXPECT_NEAR (stereo.getSample (1, 100), 0.25f * (float) std::sin (2 * juce::MathConstants<double>::pi * 440.0 * 100 / 48000.0), 1e-6);
    EXPECT_EQ (stereo.getMagnitude (0, 2000, 46000), 0.0f);
    // The 6-channel stem keeps its first two channels (220 and 440 Hz), resampled to 48 kHz.
    auto& surround = session.stems[3]->samples;
    EXPECT_NEAR (surround.getSample (1, 1000), 0.25f * (float) std::sin (2 * juce::MathConstants<double>::pi * 440.0 * 1000 / 48000.0), 1e-4);
}

TEST_F (StemLoadingTest, BadFilesAreSkippedWithTheirWarningAndTheOthersLoad)
{
    writeTone (folder / "good.wav", 48000.0, 2, 4800);
    (folder / "notes.wav").replaceWithText ("these are the lyrics, not audio");
    (folder / "empty.flac").create();
    writeTone (folder / "whole.flac", 48000.0, 2, 48000);
    juce::MemoryBlock flac;
    (folder / "whole.flac").loadFileAsData (flac);
    (folder / "truncated.flac").replaceWithData (flac.getData(), flac.getSize() / 3);
    (folder / "header only.flac").replaceWithData (flac.getData(), 20);
    juce::MemoryBlock wav;
    (folder / "good.wav").loadFileAsData (wav);
    (folder / "truncated.wav").replaceWithData (wav.getData(), wav.getSize() / 2);
    auto corrupt = wav;
    for (size_t i = 12; i < 44; ++i)
        static_cast<char*> (corrupt.getData())[i] = (char) (0x5a ^ i);
    (folder / "corrupt.wav").replaceWithData (corrupt.getData(), corrupt.getSize());
    (folder / "folder.wav").createDirectory();
    const auto locked = folder / "locked.wav";
    writeTone (locked, 48000.0, 1, 100);
    ::chmod (locked.getFullPathName().toRawUTF8(), 0);
    const bool lockedIsUnreadable = locked.createInputStream() == nullptr; // not so for root

    const auto result = load ({ folder / "notes.wav", folder / "empty.flac", folder / "truncated.flac",
                                folder / "header only.flac", folder / "truncated.wav", folder / "corrupt.wav",
                                folder / "folder.wav", locked, folder / "good.wav", folder / "missing.wav" });
    ASSERT_TRUE (result.message.isEmpty()) << result.message;
    for (const char* name : { "notes.wav", "empty.flac", "header only.flac", "corrupt.wav", "folder.wav", "missing.wav" })
        EXPECT_TRUE (holds (result.warnings, juce::String (name) + ": unsupported or unreadable audio metadata"))
            << name << "\n" << result.warnings.joinIntoString ("\n");
    if (lockedIsUnreadable)
    {
        EXPECT_TRUE (holds (result.warnings, "locked.wav: unsupported or unreadable audio metadata"));
    }

    // The truncated files still declare their whole length: what is missing plays as silence,
    // and the cut WAV says so (a cut FLAC cannot tell without decoding it).
    EXPECT_TRUE (holds (result.warnings, "truncated.wav: shorter than its header says, the missing end plays as silence"))
        << result.warnings.joinIntoString ("\n");
    EXPECT_FALSE (holds (result.warnings, "good.wav: shorter than its header says, the missing end plays as silence"));
    std::vector<juce::String> names;
    for (auto& stem : session.stems)
        names.push_back (stem->name);
    EXPECT_NE (std::find (names.begin(), names.end(), "good"), names.end());
    EXPECT_EQ (result.stemCount, (int) session.stems.size());
    EXPECT_EQ (result.length, session.length);
}

TEST_F (StemLoadingTest, NoReadableStemIsReported)
{
    (folder / "a.wav").replaceWithText ("no");
    (folder / "b.flac").replaceWithText ("nor this");
    const auto result = load ({ folder / "a.wav", folder / "b.flac" });
    EXPECT_EQ (result.message, "None of the 2 files could be loaded as a stem.");
    EXPECT_EQ (result.warnings.size(), 2);
    EXPECT_EQ (result.stemCount, 0);

    const auto nothing = load ({});
    EXPECT_TRUE (nothing.message.isEmpty());
    EXPECT_EQ (nothing.stemCount, 0);
}

TEST_F (StemLoadingTest, AFolderThatVanishes)
{
    juce::Array<juce::File> files;
    for (auto name : { "a.wav", "b.wav", "c.wav" })
    {
        files.add (folder / name);
        writeTone (files.getLast(), 44100.0, 2, 20000);
    }

    // Gone before the load: every file is reported.
    const auto moved = folder.folder.getSiblingFile (folder.folder.getFileName() + " moved");
    ASSERT_TRUE (folder.folder.moveFileTo (moved));
    auto result = load (files);
    EXPECT_EQ (result.warnings.size(), 3);
    EXPECT_EQ (result.message, "None of the 3 files could be loaded as a stem.");
    ASSERT_TRUE (moved.moveFileTo (folder.folder));

    // Gone while the stems are decoded: the files already open go on loading.
    StemSession vanishing ([this, first = true]() mutable {
        if (std::exchange (first, false))
            folder.folder.deleteRecursively();
        return makeStandaloneProcessor();
    }, DemoSong::disabled());
    result = vanishing.loadFolder (files, 48000.0, true);
    EXPECT_TRUE (result.message.isEmpty()) << result.message;
    EXPECT_EQ (result.stemCount, 3);
    folder.folder.createDirectory();
}

TEST_F (StemLoadingTest, OverTheBudgetFailsBeforeDecoding)
{
    // Two stereo headers of 2^26 samples each (under 12 minutes at 96 kHz):
    // 2 x 2 x (2^26 + 512) floats is over 2^28.
    const std::uint32_t bytes = (std::uint32_t (1) << 26) * 4;
    writeWavHeader (folder / "a.wav", 2, 96000, 16, bytes, 400);
    writeWavHeader (folder / "b.wav", 2, 96000, 16, bytes, 400);
    writeTone (folder / "c.wav", 96000.0, 1, 100);
    const auto result = load ({ folder / "a.wav", folder / "b.wav", folder / "c.wav" }, 96000.0);
    EXPECT_EQ (result.message, "The decoded stems exceed Sennwick's 1 GB session memory budget.");
    EXPECT_EQ (result.stemCount, 0);
    EXPECT_EQ (result.length, 0);
    EXPECT_TRUE (session.stems.empty());
}

TEST_F (StemLoadingTest, OnlyStemsWithoutARoleGetAColour)
{
    for (auto name : { "Alpha", "Lead Vocals", "Bravo", "Charlie" })
        writeTone (folder / (juce::String (name) + ".wav"), 48000.0, 1, 100);
    const auto result = load ({ folder / "Alpha.wav", folder / "Lead Vocals.wav", folder / "Bravo.wav", folder / "Charlie.wav" }, 48000.0, false);
    ASSERT_EQ (result.stemCount, 4);
    EXPECT_EQ (colourOf (0), stage::kRolePalette[7]);
    EXPECT_EQ (colourOf (1), stage::noColour);
    EXPECT_EQ (colourOf (2), stage::kRolePalette[3]);
    EXPECT_EQ (colourOf (3), stage::kRolePalette[11]);
    EXPECT_EQ (session.stems[1]->processor->withDocument ([] (const stage::StageDocument& d) { return d.role; }), "vocal");
}

TEST_F (StemLoadingTest, ALoadStartsAtTheSongStart)
{
    writeTone (folder / "a.wav", 48000.0, 2, 5000);
    load ({ folder / "a.wav" });
    session.playing = true;
    session.pendingSeek = 2000;
    session.prepare (48000.0, 512);
    juce::AudioBuffer<float> out (2, 512);
    session.render (out.getArrayOfWritePointers(), 2, 512);
    session.pendingSeek = 100;
    load ({ folder / "a.wav" });
    EXPECT_TRUE (session.playing.load());
    EXPECT_EQ (session.playPosition.load(), 0);
    EXPECT_EQ (session.pendingSeek.load(), -1);
}

TEST_F (StemLoadingTest, SeededFuzzOfFileBytes)
{
    // Damaged copies of small WAV, AIFF, FLAC and Ogg files: every load ends with its stem or
    // a warning, never a crash or a hang.
    juce::Array<juce::File> sources { folder / "s.wav", folder / "s.aiff", folder / "s.flac" };
    for (auto& f : sources)
        writeTone (f, 44100.0, 2, 3000, 16);
    {
        juce::OggVorbisAudioFormat ogg;
        auto stream = (folder / "s.ogg").createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (bufferOf (2, 3000, [] (int, int i) { return 0.1f * (float) std::sin (i * 0.05); }), 0, 3000);
        sources.add (folder / "s.ogg");
    }

    std::vector<juce::MemoryBlock> originals;
    for (auto& f : sources)
    {
        originals.emplace_back();
        f.loadFileAsData (originals.back());
    }

    juce::Random random (20240611);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (8);
    int runs = 0;
    while (std::chrono::steady_clock::now() < deadline && runs < 2000)
    {
        const auto which = (size_t) random.nextInt ((int) originals.size());
        auto bytes = originals[which];
        auto* data = static_cast<std::uint8_t*> (bytes.getData());
        const int damage = 1 + random.nextInt (8);
        for (int d = 0; d < damage; ++d)
        {
            // Bytes near the start (headers) are damaged more often than the audio.
            const auto size = (int) bytes.getSize();
            const int at = random.nextBool() ? random.nextInt (std::min (size, 128)) : random.nextInt (size);
            switch (random.nextInt (4))
            {
                case 0: data[at] = (std::uint8_t) random.nextInt (256); break;
                case 1: data[at] ^= (std::uint8_t) (1 << random.nextInt (8)); break;
                case 2: data[at] = random.nextBool() ? 0xff : 0x00; break;
                default: bytes.setSize ((size_t) at); data = static_cast<std::uint8_t*> (bytes.getData()); break;
            }
            if (bytes.getSize() == 0)
                break;
        }
        const auto damaged = folder / ("damaged" + sources[(int) which].getFileExtension());
        damaged.replaceWithData (bytes.getData(), bytes.getSize());

        const auto result = load ({ damaged, folder / "s.wav" });
        ASSERT_TRUE (result.stemCount >= 1 || result.message.isNotEmpty()) << "run " << runs;
        ASSERT_LE (result.stemCount, 2);
        ASSERT_LE (result.length, 720 * 48000);
        ++runs;
    }
    RecordProperty ("runs", runs);
}
