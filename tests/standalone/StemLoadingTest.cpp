/*
 * Writes audio files, whole, damaged or only named like one, into a scratch folder, loads them
 * into a StemSession and checks the stems, warnings and message that come back. A file that is
 * skipped or shortened leaves a warning while the others go on loading; a message goes with a load
 * that gave no stems. Each test has its own folder and session from the fixture, and several load
 * more than once, where a new load replaces the stems of the last. Expected lengths are in samples
 * at the device rate, which is 48 kHz unless a test passes another.
 */
#include "standalone/StemFiles.h"
#include "standalone/StemSession.h"
#include "support/StemTestKit.h"

#include "core/stage/TrackRoles.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace sennwick;
using namespace sennwick::standalone;
using namespace sennwick::standalone::testkit;

namespace
{
class StemLoadingTest : public SessionTest
{
protected:
    // The list goes to the session as it stands, so a test can pass missing files, a folder or
    // nothing. With sort on, stems come out in path order; with it off, in the order of the list.
    StemLoadResult load (const juce::Array<juce::File>& files, double rate = 48000.0, bool sort = true)
    {
        return session.loadFolder (files, rate, sort);
    }

    std::uint32_t colourOf (size_t stem)
    {
        return session.getStems()[stem]->processor->withDocument ([] (const stage::StageDocument& d) { return d.colour; });
    }

    // Declared before the session and so destroyed after it: the session has let go of its files
    // by the time the folder goes.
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
    EXPECT_TRUE (session.getStems().empty());

    // The same list is now exactly at the limit. The refused load must have left nothing behind,
    // or the count of 64 would be wrong.
    files.removeLast();
    const auto all = load (files);
    EXPECT_TRUE (all.message.isEmpty()) << all.message;
    EXPECT_EQ (all.stemCount, 64);
    EXPECT_EQ (session.getStems().size(), 64u);
    EXPECT_EQ (all.length, 64);
}

TEST_F (StemLoadingTest, LongFilesAreCutToTwelveMinutes)
{
    // 13 minutes of 8 kHz mono, all of it in the file.
    writeWavHeader (folder / "thirteen.wav", 1, 8000, 16, 13 * 60 * 8000 * 2, 13 * 60 * 8000 * 2);
    // The device rate equals the file's, so resampling plays no part: 13 minutes are 6,240,000
    // frames, and the cut leaves 720 x 8000 = 5,760,000.
    const auto result = load ({ folder / "thirteen.wav" }, 8000.0);
    ASSERT_TRUE (result.message.isEmpty()) << result.message;
    EXPECT_EQ (result.stemCount, 1);
    EXPECT_EQ (result.length, 720 * 8000);
    EXPECT_EQ (result.warnings, juce::StringArray ("thirteen.wav: longer than 12 minutes, using the first 12"));
}

TEST_F (StemLoadingTest, AHeaderThatClaimsMoreThanTheFileHoldsIsAsLongAsWhatItHolds)
{
    // 4800 frames of 24-bit stereo, 6 bytes each.
    const auto tone = bufferOf (2, 4800, [] (int c, int i) { return 0.001f * (float) (i % 500) * (c == 0 ? 1.0f : -1.0f); });
    writeAudio (folder / "whole.wav", tone, 48000.0);
    writeAudio (folder / "whole.aiff", tone, 48000.0);
    // Drops bytes from the end only, so the header goes on claiming 4800 frames. Of 28,800 sample
    // bytes, 3000 fewer leave 25,800, which is 4300 frames; 3001 fewer leave 4299 whole frames and
    // 5 bytes over.
    const auto cut = [&] (const char* from, const char* to, int bytes) {
        juce::MemoryBlock data;
        (folder / from).loadFileAsData (data);
        (folder / to).replaceWithData (data.getData(), data.getSize() - (size_t) bytes);
    };
    cut ("whole.wav", "cut.wav", 3000);
    cut ("whole.aiff", "cut.aiff", 3001); // a part of a frame is no frame
    // A header that claims 4 GB over one second of 16-bit stereo, and one that claims 13
    // minutes over one second: both are one second long.
    writeWavHeader (folder / "four gigabytes.wav", 2, 48000, 16, 0xfffffff0u, 48000 * 4);
    // The last two numbers are the bytes the header claims and the bytes that follow it:
    // 12,480,000 against 16,000, so 8000 frames. The claim is over twelve minutes as well, yet the
    // one warning must be about the short file, so the length held has to be settled before the
    // cut.
    writeWavHeader (folder / "thirteen.wav", 1, 8000, 16, 13 * 60 * 8000 * 2, 8000 * 2);
    writeWavHeader (folder / "header only.wav", 2, 48000, 16, 4000, 0);

    struct Case
    {
        const char* file;
        double rate;
        std::int64_t length;
        bool warned;
    };
    const Case cases[] = {
        { "whole.wav", 48000, 4800, false },          { "whole.aiff", 48000, 4800, false },
        { "cut.wav", 48000, 4300, true },             { "cut.aiff", 48000, 4299, true },
        { "four gigabytes.wav", 48000, 48000, true }, { "thirteen.wav", 8000, 8000, true },
    };
    for (const auto& c : cases)
    {
        const auto result = load ({ folder / c.file }, c.rate);
        SCOPED_TRACE (c.file);
        ASSERT_EQ (result.stemCount, 1) << result.message << result.warnings.joinIntoString ("\n");
        EXPECT_EQ (result.length, c.length);
        const auto warning = juce::String (c.file) + ": shorter than its header says, using the part it holds";
        EXPECT_EQ (result.warnings, c.warned ? juce::StringArray (warning) : juce::StringArray());

        // What it holds is loaded sample for sample.
        if (c.length < 8000)
        {
            // Only the four files made from the tone get here, as there is nothing to compare past
            // its 4800 frames. Channel 1 is the negated one, so swapped channels would show: at
            // 1234 it holds -0.234. The last index checks the very end of what was kept.
            for (int i : { 0, 1234, (int) c.length - 1 })
                EXPECT_NEAR (session.getStems()[0]->samples.getSample (1, i), tone.getSample (1, i), 1e-6f) << i;
        }
    }

    // A header with no sample data after it holds nothing to load.
    const auto empty = load ({ folder / "header only.wav", folder / "whole.wav" });
    EXPECT_EQ (empty.stemCount, 1);
    EXPECT_TRUE (holds (empty.warnings, "header only.wav: unsupported or unreadable audio metadata"))
        << empty.warnings.joinIntoString ("\n");
}

TEST_F (StemLoadingTest, RatesAwayFromTheDeviceAreResampled)
{
    writeTone (folder / "a.wav", 44100.0, 2, 10000);
    auto result = load ({ folder / "a.wav" });
    // 44100 / 48000 is 0.91875, and 10000 / 0.91875 is 10884.35, so 10884: the part of a sample at
    // the end is dropped.
    EXPECT_EQ (result.length, (std::int64_t) std::floor (10000 / (44100.0 / 48000.0)));
    EXPECT_EQ (result.sampleRate, 48000.0);

    // Half a hertz or less is left as it is.
    writeTone (folder / "b.wav", 48000.0, 1, 100000);
    // Resampled to 48000.5 the file would have 100001.04 samples and so 100001, which is why it is
    // this long: a much shorter one would round to the same length either way.
    EXPECT_EQ (load ({ folder / "b.wav" }, 48000.5).length, 100000);
    EXPECT_EQ (load ({ folder / "b.wav" }, 48000.6).length, 100001);

    // NaN is neither below 8000 nor above 192000, so a check that asks only those two questions
    // would let it pass. After a refusal the stems of the load before must be gone too.
    for (double rate : { 7999.0, 192001.0, std::nan ("") })
    {
        result = load ({ folder / "b.wav" }, rate);
        EXPECT_EQ (result.message, "The audio device sample rate is outside Sennwick's supported 8-192 kHz range.");
        EXPECT_TRUE (session.getStems().empty());
    }
}

TEST_F (StemLoadingTest, AFileRateOutsideTheRangeIsNamedAsSuch)
{
    struct Case
    {
        int rate;
        const char* shown; // empty: it loads
    };
    const Case cases[] = {
        { 768000, "768 kHz" }, { 192001, "192.001 kHz" }, { 7999, "7.999 kHz" }, { 4000, "4 kHz" },
        { 8000, "" },          { 192000, "" },            { 44100, "" },
    };
    for (const auto& c : cases)
    {
        // A valid file of a tenth of a second, 16-bit mono.
        const auto file = folder / ("rate " + juce::String (c.rate) + ".wav");
        // Dividing first keeps the byte count a whole number of 2-byte frames: 192001 / 10 is
        // 19200, so 38,400 bytes. The header claims just what is written, or a warning about a
        // short file would upset the exact comparison below.
        writeWavHeader (file, 1, c.rate, 16, (std::uint32_t) (c.rate / 10 * 2), c.rate / 10 * 2);
        writeTone (folder / "keys.wav", 48000.0, 1, 480);
        const auto result = load ({ file, folder / "keys.wav" });
        SCOPED_TRACE (c.rate);
        ASSERT_TRUE (result.message.isEmpty()) << result.message;
        if (*c.shown == 0)
        {
            EXPECT_EQ (result.stemCount, 2);
            EXPECT_TRUE (result.warnings.isEmpty()) << result.warnings.joinIntoString ("\n");
        }
        else
        {
            EXPECT_EQ (result.stemCount, 1);
            EXPECT_EQ (result.warnings, juce::StringArray (file.getFileName() + ": its sample rate of " + c.shown
                                                           + " is outside Sennwick's supported 8-192 kHz range"));
        }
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
    // The longest stem sets the length: old.aiff lasts one second, so 48000. At 48 kHz mono.wav
    // and surround.wav come to 4800 samples and stereo.flac to 2000, and all three are padded.
    EXPECT_EQ (result.length, 48000);

    // Sorted by path: mono, old, stereo, surround.
    ASSERT_EQ (session.getStems().size(), 4u);
    EXPECT_EQ (session.getStems()[0]->name, "mono");
    EXPECT_EQ (session.getStems()[0]->samples.getNumChannels(), 1);
    EXPECT_EQ (session.getStems()[3]->name, "surround");
    EXPECT_EQ (session.getStems()[3]->samples.getNumChannels(), 2);
    for (auto& stem : session.getStems())
        EXPECT_EQ (stem->samples.getNumSamples(), 48000) << stem->name;

    // The stereo stem at the device rate is its file sample for sample, then silence.
    auto& stereo = session.getStems()[2]->samples;
    EXPECT_NEAR (stereo.getSample (1, 100), 0.25f * (float) std::sin (2 * juce::MathConstants<double>::pi * 440.0 * 100 / 48000.0), 1e-6);
    EXPECT_EQ (stereo.getMagnitude (0, 2000, 46000), 0.0f);
    // The 6-channel stem keeps its first two channels (220 and 440 Hz), resampled to 48 kHz.
    auto& surround = session.getStems()[3]->samples;
    // Sample 1000 at 48 kHz is the same moment as the file's sample 2000 at 96 kHz. The resampler
    // only approximates the sine, so the tolerance is a hundred times wider than for the stereo
    // stem.
    EXPECT_NEAR (surround.getSample (1, 1000), 0.25f * (float) std::sin (2 * juce::MathConstants<double>::pi * 440.0 * 1000 / 48000.0), 1e-4);
}

TEST_F (StemLoadingTest, BadFilesAreSkippedWithTheirWarningAndTheOthersLoad)
{
    writeTone (folder / "good.wav", 48000.0, 2, 4800);
    (folder / "notes.wav").replaceWithText ("these are the lyrics, not audio");
    (folder / "empty.flac").create();
    writeTone (folder / "whole.flac", 48000.0, 2, 48000);
    // A third of this file keeps its header and some audio. Its first 20 bytes end inside the
    // stream information block, which fills bytes 8 to 41 of a FLAC file, so the format cannot be
    // read.
    juce::MemoryBlock flac;
    (folder / "whole.flac").loadFileAsData (flac);
    (folder / "truncated.flac").replaceWithData (flac.getData(), flac.getSize() / 3);
    (folder / "header only.flac").replaceWithData (flac.getData(), 20);
    juce::MemoryBlock wav;
    (folder / "good.wav").loadFileAsData (wav);
    (folder / "truncated.wav").replaceWithData (wav.getData(), wav.getSize() / 2);
    // The first 12 bytes stay, the RIFF and WAVE marks with the size between them, so the copy
    // still starts like a WAV; the chunk headers behind them are overwritten.
    auto corrupt = wav;
    for (size_t i = 12; i < 44; ++i)
        static_cast<char*> (corrupt.getData())[i] = (char) (0x5a ^ i);
    (folder / "corrupt.wav").replaceWithData (corrupt.getData(), corrupt.getSize());
    (folder / "folder.wav").createDirectory();
    {
        // An AIFF whose frames are wider than its reader's buffer: that reader would loop for good.
        writeTone (folder / "wide.aiff", 48000.0, 2, 100);
        juce::MemoryBlock aiff;
        (folder / "wide.aiff").loadFileAsData (aiff);
        auto* bytes = static_cast<char*> (aiff.getData());
        // The text ends at COMM + 4, which leaves its closing zero out of the search. Were the tag
        // missing, search would return the end of the data, and the next line would stop the test
        // before anything is written there.
        const auto comm = std::search (bytes, bytes + aiff.getSize(), "COMM", "COMM" + 4);
        ASSERT_LT (comm + 16, bytes + aiff.getSize());
        // The sample size sits 14 bytes from the start of the tag: tag and chunk size take 4 bytes
        // each, the channel count 2 and the frame count 4. AIFF is big-endian, so the high byte
        // comes first.
        comm[14] = 0x75, comm[15] = 0x30; // 30000 bits a sample
        (folder / "wide.aiff").replaceWithData (aiff.getData(), aiff.getSize());
    }
    const auto locked = folder / "locked.wav";
    writeTone (locked, 48000.0, 1, 100);
    ::chmod (locked.getFullPathName().toRawUTF8(), 0);
    const bool lockedIsUnreadable = locked.createInputStream() == nullptr; // not so for root

    const auto result = load ({ folder / "notes.wav", folder / "empty.flac", folder / "truncated.flac",
                                folder / "header only.flac", folder / "truncated.wav", folder / "corrupt.wav",
                                folder / "folder.wav", folder / "wide.aiff", locked, folder / "good.wav", folder / "missing.wav" });
    ASSERT_TRUE (result.message.isEmpty()) << result.message;
    for (const char* name : { "notes.wav", "empty.flac", "header only.flac", "corrupt.wav", "folder.wav", "wide.aiff", "missing.wav" })
        EXPECT_TRUE (holds (result.warnings, juce::String (name) + ": unsupported or unreadable audio metadata"))
            << name << "\n" << result.warnings.joinIntoString ("\n");
    if (lockedIsUnreadable)
    {
        EXPECT_TRUE (holds (result.warnings, "locked.wav: unsupported or unreadable audio metadata"));
    }

    // The truncated files still declare their whole length: the cut WAV loads what it holds and
    // says so (a cut FLAC cannot tell without decoding it).
    EXPECT_TRUE (holds (result.warnings, "truncated.wav: shorter than its header says, using the part it holds"))
        << result.warnings.joinIntoString ("\n");
    EXPECT_FALSE (holds (result.warnings, "good.wav: shorter than its header says, using the part it holds"));
    // Stems are looked up by name because their number is not fixed: locked.wav can load for root,
    // and nothing here settles whether truncated.flac becomes a stem. The result and the session
    // must agree all the same.
    std::vector<juce::String> names;
    for (auto& stem : session.getStems())
        names.push_back (stem->name);
    EXPECT_NE (std::find (names.begin(), names.end(), "good"), names.end());
    EXPECT_EQ (result.stemCount, (int) session.getStems().size());
    EXPECT_EQ (result.length, session.getLength());
}

TEST_F (StemLoadingTest, APipeSocketOrDeviceUnderAStemNameIsSkippedAndTheRestLoads)
{
    writeTone (folder / "Keys.wav", 48000.0, 2, 4800);
    const auto pipe = folder / "Pipe.wav";
    // The pipe has no writer, so a plain open for reading would wait without end, and /dev/zero
    // never reaches an end of file. The loader has to find out what a path is before it reads from
    // it.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder / "Zero.flac", true));
    ASSERT_TRUE (pipe.createSymbolicLink (folder / "Link to pipe.aiff", true));

    // A socket needs a path short enough for its address.
    const auto socketPath = (folder / "S.wav").getFullPathName().toStdString();
    const int socketFd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The order of the conditions matters: the path is copied only after its length was checked,
    // with < leaving room for the closing zero, and bind comes last because it creates the file.
    // If a part fails there is no S.wav, and no warning is expected for it.
    const bool haveSocket = socketFd >= 0 && socketPath.size() < sizeof (address.sun_path)
                         && (std::strcpy (address.sun_path, socketPath.c_str()), ::bind (socketFd, (sockaddr*) &address, sizeof (address)) == 0);

    StemLoadResult result;
    {
        // Lives in a block of its own so that its 20 seconds cover the load alone.
        testsupport::PipeWatchdog watchdog (pipe.getFullPathName().toStdString(), std::chrono::seconds (20));
        result = load (stemFilesInFolder (folder.folder));
    }
    if (socketFd >= 0)
        ::close (socketFd);
    ::unlink (socketPath.c_str()); // the framework's folder removal passes sockets over

    ASSERT_TRUE (result.message.isEmpty()) << result.message;
    EXPECT_EQ (result.stemCount, 1);
    ASSERT_EQ (session.getStems().size(), 1u);
    EXPECT_EQ (session.getStems()[0]->name, "Keys");
    // Warnings come in path order, so S.wav goes between Pipe.wav and Zero.flac. A link is listed
    // under its own name but described by what it leads to.
    juce::StringArray expected { "Link to pipe.aiff: a named pipe, not an audio file", "Pipe.wav: a named pipe, not an audio file" };
    if (haveSocket)
        expected.add ("S.wav: a socket, not an audio file");
    expected.add ("Zero.flac: a device, not an audio file");
    EXPECT_EQ (result.warnings, expected) << result.warnings.joinIntoString ("\n");
}

TEST_F (StemLoadingTest, NamesThatAreNotUtf8AreNamedInTheWarnings)
{
    writeTone (folder / "Keys.wav", 48000.0, 1, 480);
    juce::MemoryBlock wav;
    (folder / "Keys.wav").loadFileAsData (wav);
    // Latin-1, a lone continuation byte, an overlong "/" (which the framework would read as a
    // separator), and a name whose only bad byte is in its extension.
    const std::string names[] = { "Caf\xe9.wav", "\x80 Bass.flac", "A\xc0\xaf" "B.wav", "Drums.w\xe1v" };
    const auto base = folder.folder.getFullPathName().toStdString() + "/";
    for (const auto& name : names)
        std::ofstream (base + name, std::ios::binary).write (static_cast<const char*> (wav.getData()), (std::streamsize) wav.getSize());
    // Removed by their bytes before the scratch folder goes: the framework's own folder listing
    // overruns a buffer on the overlong name.
    struct Remove
    {
        ~Remove()
        {
            for (const auto& name : names)
                std::filesystem::remove (base + name);
        }
        // Held by reference, so names and base must be declared before remove: locals are
        // destroyed in reverse order, and the destructor still reads both. It also runs when an
        // ASSERT leaves the test early.
        const std::string (&names)[4];
        const std::string& base;
    } remove { names, base };

    const auto files = stemFilesInFolder (folder.folder);
    // Keys.wav and three of the bad names. Drums is not listed, since the bad byte makes its
    // extension an unknown one.
    ASSERT_EQ (files.size(), 4);
    const auto result = load (files);
    ASSERT_TRUE (result.message.isEmpty()) << result.message;
    EXPECT_EQ (result.stemCount, 1);
    // One of these stands for each unreadable byte, so the two bytes of the overlong slash give
    // two.
    const juce::String bad = juce::String::charToString (kUnreadableNameByte);
    const auto why = ": its name is not valid UTF-8, so it cannot be opened; rename the file to load it";
    EXPECT_EQ (result.warnings, juce::StringArray ("A" + bad + bad + "B.wav" + why, "Caf" + bad + ".wav" + why, bad + " Bass.flac" + why))
        << result.warnings.joinIntoString ("\n");
}

TEST_F (StemLoadingTest, AFolderWithNoAudioFileSaysSo)
{
    const auto message = "This folder has no audio files. Sennwick opens the WAV, AIFF and FLAC files directly inside a "
                         "folder, not those in its subfolders.";
    const auto empty = folder / "empty";
    const auto onlySubfolders = folder / "only subfolders";
    const auto noAudio = folder / "no audio";
    empty.createDirectory();
    onlySubfolders.getChildFile ("Drums").createDirectory();
    writeTone (onlySubfolders.getChildFile ("Drums/Kick.wav"), 48000.0, 1, 100);
    onlySubfolders.getChildFile ("Bass.wav").createDirectory();
    noAudio.createDirectory();
    noAudio.getChildFile ("lyrics.txt").replaceWithText ("la la");
    writeTone (noAudio.getChildFile ("take.mp3"), 48000.0, 1, 100);

    for (const auto& f : { empty, onlySubfolders, noAudio })
    {
        // A list of just one folder is loaded as the files directly inside it, while folder.wav
        // among other files, in the test of bad files, is skipped with a warning.
        const auto result = load ({ f });
        EXPECT_EQ (result.message, message) << f.getFileName();
        EXPECT_EQ (result.stemCount, 0);
        EXPECT_TRUE (session.getStems().empty());
    }

    // A folder with stems in it loads them.
    writeTone (noAudio.getChildFile ("Keys.wav"), 48000.0, 1, 100);
    const auto result = load ({ noAudio });
    EXPECT_TRUE (result.message.isEmpty()) << result.message;
    EXPECT_EQ (result.stemCount, 1);
}

TEST_F (StemLoadingTest, NoReadableStemIsReported)
{
    (folder / "a.wav").replaceWithText ("no");
    (folder / "b.flac").replaceWithText ("nor this");
    const auto result = load ({ folder / "a.wav", folder / "b.flac" });
    EXPECT_EQ (result.message, "None of the 2 files could be loaded as a stem.");
    EXPECT_EQ (result.warnings.size(), 2);
    EXPECT_EQ (result.stemCount, 0);

    // An empty list is no failure: it gives no stems and no message.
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
    // Moved, not deleted, so that the same files can be put back under the same paths for the
    // second half.
    ASSERT_TRUE (folder.folder.moveFileTo (moved));
    auto result = load (files);
    EXPECT_EQ (result.warnings.size(), 3);
    EXPECT_EQ (result.message, "None of the 3 files could be loaded as a stem.");
    ASSERT_TRUE (moved.moveFileTo (folder.folder));

    // Gone while the stems are decoded: the files already open go on loading.
    StemSession vanishing ([this, first = true]() mutable {
        // The session calls this to make a processor, so its first call is the moment the folder
        // goes. exchange gives true once and false from then on, and the lambda is mutable because
        // first changes. On POSIX systems an open file stays readable after its name is deleted,
        // so all three load only if they were opened before this call.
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
    // Two stereo files of 2^26 samples each (under 12 minutes at 96 kHz), their silence sparse
    // on disk: 2 x 2 x (2^26 + 512) floats is over 2^28.
    const std::uint32_t bytes = (std::uint32_t (1) << 26) * 4;
    for (const auto* name : { "a.wav", "b.wav" })
    {
        writeWavHeader (folder / name, 2, 96000, 16, bytes, 400);
        // Grows the file with zeros to the 44-byte header plus all the claimed bytes; with only
        // 400 it would count as 100 frames and fit. At 4 bytes a frame it holds 2^26 frames, 699
        // seconds at 96 kHz, so the twelve-minute cut does not shorten it.
        std::filesystem::resize_file ((folder / name).getFullPathName().toStdString(), 44 + std::uintmax_t (bytes));
    }
    writeTone (folder / "c.wav", 96000.0, 1, 100);
    // At the files' own rate nothing is resampled, so the decoded samples alone break the limit.
    // One long file would fit, at about half of 2^28, yet the whole load is refused, c.wav
    // included.
    const auto result = load ({ folder / "a.wav", folder / "b.wav", folder / "c.wav" }, 96000.0);
    EXPECT_EQ (result.message, "The decoded stems exceed Sennwick's 1 GB session memory budget.");
    EXPECT_EQ (result.stemCount, 0);
    EXPECT_EQ (result.length, 0);
    EXPECT_TRUE (session.getStems().empty());
}

TEST_F (StemLoadingTest, OnlyStemsWithoutARoleGetAColour)
{
    for (auto name : { "Alpha", "Lead Vocals", "Bravo", "Charlie" })
        writeTone (folder / (juce::String (name) + ".wav"), 48000.0, 1, 100);
    // Sorting is off so that the indices below follow this list; by path, Bravo and Charlie would
    // come before Lead Vocals.
    const auto result = load ({ folder / "Alpha.wav", folder / "Lead Vocals.wav", folder / "Bravo.wav", folder / "Charlie.wav" }, 48000.0, false);
    ASSERT_EQ (result.stemCount, 4);
    EXPECT_EQ (colourOf (0), stage::kRolePalette[7]);
    EXPECT_EQ (colourOf (1), stage::noColour);
    EXPECT_EQ (colourOf (2), stage::kRolePalette[3]);
    EXPECT_EQ (colourOf (3), stage::kRolePalette[11]);
    EXPECT_EQ (session.getStems()[1]->processor->withDocument ([] (const stage::StageDocument& d) { return d.role; }), "vocal");
}

TEST_F (StemLoadingTest, ALoadStartsAtTheSongStart)
{
    writeTone (folder / "a.wav", 48000.0, 2, 5000);
    load ({ folder / "a.wav" });
    session.getTransport().setPlaying (true);
    session.getTransport().seek (2000);
    session.prepare (48000.0, 512);
    juce::AudioBuffer<float> out (2, 512);
    session.render (out.getArrayOfWritePointers(), 2, 512);
    // Nothing is rendered between this seek and the load, so its target is still waiting when the
    // load starts. It must be dropped, which -1 shows, or the new song would jump to 100.
    session.getTransport().seek (100);
    load ({ folder / "a.wav" });
    EXPECT_TRUE (session.getTransport().isPlaying());
    EXPECT_EQ (session.getTransport().position(), 0);
    EXPECT_EQ (session.getTransport().seekTarget(), -1);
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
        // The writer owns the stream only once it has been made, so the release comes after the
        // check. The end of the block destroys the writer, which finishes the file before its
        // bytes are read below.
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

    // The fixed seed gives the same damage in the same order each time, so the run number in a
    // failure leads back to its file. Only how far the loop gets depends on speed: 8 seconds or
    // 2000 loads, whichever comes first.
    juce::Random random (20240611);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (8);
    int runs = 0;
    while (std::chrono::steady_clock::now() < deadline && runs < 2000)
    {
        const auto which = (size_t) random.nextInt ((int) originals.size());
        auto bytes = originals[which];
        auto* data = static_cast<std::uint8_t*> (bytes.getData());
        const auto extension = sources[(int) which].getFileExtension();
        const bool uncompressed = extension == ".wav" || extension == ".aiff";
        // Now and then a header that lies about its length: the WAV data size, or the AIFF
        // frame count and sound data size, set to anything.
        if (uncompressed && random.nextInt (4) == 0)
        {
            const auto size = (int) bytes.getSize();
            for (const char* tag : { "data", "COMM", "SSND" })
                for (int at = 0; at + 16 <= size; ++at)
                    if (std::memcmp (data + at, tag, 4) == 0)
                    {
                        // The field is the chunk size right after the 4-byte tag, or for COMM the
                        // frame count, behind the chunk size and the 2-byte channel count. It ends
                        // at most 14 bytes from the start of the tag, within the 16 the loop makes
                        // sure of.
                        const int field = at + (std::strcmp (tag, "COMM") == 0 ? 10 : 4);
                        for (int b = 0; b < 4; ++b)
                            data[field + b] = (std::uint8_t) random.nextInt (256);
                        break;
                    }
        }
        const int damage = random.nextInt (8);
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
                // Cuts the file short at this byte. setSize may move the memory, so data is
                // fetched again, and each pass reads the size anew. A cut at 0 ends the loop
                // below, since nextInt needs a range above zero.
                default: bytes.setSize ((size_t) at); data = static_cast<std::uint8_t*> (bytes.getData()); break;
            }
            if (bytes.getSize() == 0)
                break;
        }
        const auto damaged = folder / ("damaged" + extension);
        damaged.replaceWithData (bytes.getData(), bytes.getSize());

        const auto result = load ({ damaged, folder / "s.wav" });
        ASSERT_TRUE (result.stemCount >= 1 || result.message.isNotEmpty()) << "run " << runs;
        ASSERT_LE (result.stemCount, 2);
        ASSERT_LE (result.length, 720 * 48000);
        // An uncompressed stem is no longer than its bytes can hold: at least one byte a frame,
        // at 8 kHz or more resampled to 48 kHz (s.wav's 3000 frames at 44.1 kHz pad the rest).
        if (uncompressed)
        {
            // 3000 frames become 3265.3 at 48 kHz, hence 3266. A damaged file of 12,000 bytes
            // holds at most 12,000 frames, which 8 kHz turns into 72,000. FLAC and Ogg are left
            // out, as the size of compressed data sets no such bound.
            ASSERT_LE (result.length, std::max<std::int64_t> (3266, (std::int64_t) bytes.getSize() * 6)) << "run " << runs;
        }
        ++runs;
    }
    // The number of loads varies with the machine, so it is kept in the test report.
    RecordProperty ("runs", runs);
}
