/*
 * Checks the demo song from its compiled table to its loaded session. The first tests compare the
 * table with the stems on disk, then follow an environment variable through a list of folders to
 * the place where the stems are found. The later ones run a StemSession on the shipped stems, on a
 * copy with a pipe among them and on a copy with one changed byte, and ask whether the session
 * takes them for the demo. Tests that change stems work on copies made by installDemo in a scratch
 * folder, so the shipped ones stay as they are.
 */
#include "standalone/DemoSong.h"
#include "standalone/StemSession.h"
#include "support/StemTestKit.h"
#include "platform/support/ScopedVariable.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace sennwick;
using namespace sennwick::standalone;
using namespace sennwick::standalone::testkit;
using sennwick::testsupport::ScopedVariable;

namespace
{
const juce::File shippedFolder { juce::String (SENNWICK_DEMO_DIR) };

/** Copies the shipped stems into folder / below. */
juce::File installDemo (const juce::File& root, const juce::String& below)
{
    const auto folder = root.getChildFile (below);
    // Creates the missing parent folders too, which the nested paths of FolderSearchOrder need.
    folder.createDirectory();
    for (const auto& stem : DemoSong::enabled().stems)
        shippedFolder.getChildFile (stem.fileName).copyFileTo (folder.getChildFile (stem.fileName));
    return folder;
}
} // namespace

// Ties the compiled table to the stems on disk: a stem that is encoded again needs its size and
// digest changed in the table as well, or this test fails.
TEST (DemoSong, CompiledDigestsAndSizesAreThoseOfTheShippedFiles)
{
    const auto song = DemoSong::enabled();
    // Has to end the test when it fails, since the loop below indexes four entries. The comparison
    // by index also fixes the order of the table.
    ASSERT_EQ (song.stems.size(), 4u);
    const char* names[] = { "Lead Vocals.flac", "Adlibs.flac", "Backing Vocals R.flac", "Beat.flac" };
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& stem = song.stems[i];
        EXPECT_EQ (stem.fileName, names[i]);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (shippedFolder.getChildFile (stem.fileName).loadFileAsData (bytes)) << names[i];
        EXPECT_EQ (stem.byteSize, (std::int64_t) bytes.getSize()) << names[i];
        // toHexString gives lower-case digits and the comparison minds case, so the table has to
        // hold its digests in lower case.
        EXPECT_EQ (stem.digest, juce::SHA256 (bytes).toHexString()) << names[i];
        // 32 bytes of SHA-256 at two digits a byte, without separators.
        EXPECT_EQ (stem.digest.length(), 64);
    }
    EXPECT_EQ (song.title, "Call Back");
    EXPECT_EQ (song.room, 4);
    EXPECT_EQ (song.amount, 30.0f);

    const auto none = DemoSong::disabled();
    EXPECT_TRUE (none.stems.empty() && none.title.isEmpty());
    // The switched-off song still carries an amount of its own, 20 against the demo's 30.
    EXPECT_EQ (none.amount, 20.0f);
}

TEST (DemoSong, ShippedStemsAreOneSongAt44100InStereo)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& stem : DemoSong::enabled().stems)
    {
        // createReaderFor hands over a reader that the caller owns, or null when no registered
        // format can read the file.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (shippedFolder.getChildFile (stem.fileName)));
        ASSERT_NE (reader, nullptr) << stem.fileName;
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        // 50 × 44100 = 2,205,000 samples for each stem. ShippedFilesAreRecognisedAndPlaced works
        // out its resampled length from the same number.
        EXPECT_EQ (reader->lengthInSamples, 50 * 44100) << stem.fileName;
    }
}

TEST (DemoSong, TheVariableSwitchesItOn)
{
    {
        // The inner blocks end one setting of the variable before the next begins, so the cases do
        // not overlap.
        ScopedVariable unset ("SENNWICK_DEMO_SESSION", std::nullopt);
        EXPECT_TRUE (DemoSong::fromEnvironment().stems.empty());
    }
    {
        ScopedVariable empty ("SENNWICK_DEMO_SESSION", std::string());
        EXPECT_TRUE (DemoSong::fromEnvironment().stems.empty());
        // With no stems to look for, the search gives the empty juce::File rather than some
        // folder.
        EXPECT_EQ (DemoSong::fromEnvironment().locateFolder(), juce::File());
    }
    ScopedVariable on ("SENNWICK_DEMO_SESSION", std::string ("1"));
    EXPECT_EQ (DemoSong::fromEnvironment().stems.size(), 4u);
}

// Puts a full copy of the demo in several places at once, so that the folder returned shows which
// place comes first. The order checked is an absolute path in the variable, then the data folder,
// and the old place below the home folder at the end.
TEST (DemoSong, FolderSearchOrder)
{
    ScratchFolder scratch;
    const auto song = DemoSong::enabled();
    const auto home = scratch / "home", data = scratch / "data", named = scratch / "named";
    const auto inHome = installDemo (home, "Orvane Audio/sennwick/demo/Call Back");
    const auto inData = installDemo (data, "Orvane Audio/Sennwick/Stage/Demo/Call Back");
    // $HOME/.local/share is the data folder that applies when XDG_DATA_HOME is unset or holds a
    // relative path.
    const auto inDefaultData = installDemo (home, ".local/share/Orvane Audio/Sennwick/Stage/Demo/Call Back");
    installDemo (named, "");

    // Points the search at the scratch home, so that a demo in the real home of whoever runs the
    // test cannot be found.
    ScopedVariable homeVariable ("HOME", home.getFullPathName().toStdString());
    struct Case
    {
        // nullopt stands for an unset variable, which is a different case from one set to an
        // unusable value.
        std::optional<std::string> variable, xdg;
        juce::File expected;
    };
    // The first row wins although the data folder holds a copy too. The next two fall through to
    // XDG_DATA_HOME, once for a relative path and once for a plain "1". In the last two that
    // variable is unset or relative, so the copy below .local/share is found.
    const Case cases[] = {
        { named.getFullPathName().toStdString(), data.getFullPathName().toStdString(), named },
        { "relative/named", data.getFullPathName().toStdString(), inData },    // a relative path is ignored
        { "1", data.getFullPathName().toStdString(), inData },
        { "1", std::nullopt, inDefaultData },
        { "1", "relative/data", inDefaultData },
    };
    for (const auto& c : cases)
    {
        ScopedVariable variable ("SENNWICK_DEMO_SESSION", c.variable);
        ScopedVariable xdg ("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ (song.locateFolder(), c.expected) << c.variable.value_or ("") << " " << c.xdg.value_or ("(unset)");
    }

    // Last of all, the home folder.
    inDefaultData.deleteRecursively();
    // The copies in data and named are still on disk, but neither variable points to them now, so
    // the copy in the old place is the one left to find.
    ScopedVariable variable ("SENNWICK_DEMO_SESSION", std::string ("1"));
    ScopedVariable xdg ("XDG_DATA_HOME", std::nullopt);
    // A demo installed for the whole machine may be found ahead of the home folder. The test
    // cannot remove it, so it leaves out the last check where one exists.
    const bool sharedHasDemo = folderHoldsDemoStems (juce::File ("/usr/local/share/Orvane Audio/Sennwick/Stage/Demo/Call Back"), song)
                               || folderHoldsDemoStems (juce::File ("/usr/share/Orvane Audio/Sennwick/Stage/Demo/Call Back"), song);
    if (! sharedHasDemo)
    {
        EXPECT_EQ (song.locateFolder(), inHome);
    }
    // The copy in the home folder is still there, so the empty result comes from the song having
    // no stems.
    EXPECT_EQ (DemoSong::disabled().locateFolder(), juce::File());
}

TEST (DemoSong, OneByteShortIsNotTheDemoFolder)
{
    ScratchFolder scratch;
    const auto song = DemoSong::enabled();
    const auto folder = installDemo (scratch.folder, "Call Back");
    // Shows that the untouched copy passes, so that the refusals below come from the changes made
    // to it.
    EXPECT_TRUE (folderHoldsDemoStems (folder, song));

    const auto adlibs = folder.getChildFile ("Adlibs.flac");
    juce::MemoryBlock bytes;
    adlibs.loadFileAsData (bytes);
    adlibs.replaceWithData (bytes.getData(), bytes.getSize() - 1);
    EXPECT_FALSE (folderHoldsDemoStems (folder, song));

    adlibs.deleteFile();
    EXPECT_FALSE (folderHoldsDemoStems (folder, song));
    // A stem given in place of the folder is refused as well.
    EXPECT_FALSE (folderHoldsDemoStems (folder.getChildFile ("Beat.flac"), song));

    // A link to the shipped file counts as the file; a pipe under its name never does.
    ASSERT_TRUE (shippedFolder.getChildFile ("Adlibs.flac").createSymbolicLink (adlibs, true));
    EXPECT_TRUE (folderHoldsDemoStems (folder, song));
    // Removes the link and not the shipped file it points to. The name must be free for the next
    // line, because mkfifo fails on an existing one.
    adlibs.deleteFile();
    ASSERT_EQ (::mkfifo (adlibs.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (folderHoldsDemoStems (folder, song));
}

// Gives the load tests a session that knows the demo song and builds real processors, so that the
// placement can be read back from their parameters.
class DemoLoadTest : public SessionTest
{
protected:
    // Lists the stems in the order of the demo's table; the session may hold them in another
    // order.
    juce::Array<juce::File> demoFiles (const juce::File& folder)
    {
        juce::Array<juce::File> files;
        for (const auto& stem : DemoSong::enabled().stems)
            files.add (folder.getChildFile (stem.fileName));
        return files;
    }

    // Reads a parameter in its own units: getValue gives 0 to 1, which convertFrom0to1 maps to the
    // parameter's range. The stem must be a loaded one and the id one that its processor has.
    float plain (size_t stem, const char* id)
    {
        auto* p = session.getStems()[stem]->processor->parameters().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    StemSession session { makeStandaloneProcessor, DemoSong::enabled() };
};

TEST_F (DemoLoadTest, ShippedFilesAreRecognisedAndPlaced)
{
    const auto result = session.loadFolder (demoFiles (shippedFolder), 48000.0, true);
    ASSERT_TRUE (result.message.isEmpty()) << result.message;
    EXPECT_EQ (result.stemCount, 4);
    EXPECT_TRUE (result.warnings.isEmpty());
    EXPECT_TRUE (session.holdsDemoSong());
    // 50 s at 44.1 kHz resampled to 48 kHz.
    EXPECT_EQ (result.length, (std::int64_t) std::floor (50 * 44100 / (44100.0 / 48000.0)));

    session.applyDemoPlacement();
    for (size_t i = 0; i < session.getStems().size(); ++i)
    {
        const auto& name = session.getStems()[i]->name;
        // Pairs a stem with its table entry by name, as their order may differ. The stem's name
        // lacks the extension, so "Beat" is looked up as "Beat.flac". The result is dereferenced
        // at once, so an entry must exist.
        const auto& entry = *std::find_if (session.getDemo().stems.begin(), session.getDemo().stems.end(),
                                           [&] (const DemoStem& d) { return d.fileName == name + ".flac"; });
        // The values went through the 0 to 1 form of the parameters and back, so they are compared
        // with a tolerance.
        EXPECT_NEAR (plain (i, "x"), entry.x, 1e-3) << name;
        EXPECT_NEAR (plain (i, "z"), entry.z, 1e-3) << name;
        EXPECT_NEAR (plain (i, "width"), entry.width, 0.01) << name;
        EXPECT_NEAR (plain (i, "erTrim"), entry.erTrim, 0.01) << name;
        EXPECT_NEAR (plain (i, "output"), entry.output, 0.01) << name;
        // Room, amount and seat are expected to be the same for the whole song, while the values
        // above belong to the single stem.
        EXPECT_EQ (plain (i, "room"), 4.0f);
        EXPECT_NEAR (plain (i, "amount"), 30.0f, 0.01);
        EXPECT_NEAR (plain (i, "seat"), 30.0f, 0.01);
    }
}

TEST_F (DemoLoadTest, APipeUnderADemoStemsNameIsNeverOpened)
{
    ScratchFolder scratch;
    const auto folder = installDemo (scratch.folder, "Call Back");
    const auto beat = folder.getChildFile ("Beat.flac");
    beat.deleteFile();
    ASSERT_EQ (::mkfifo (beat.getFullPathName().toRawUTF8(), 0600), 0);

    StemLoadResult result;
    {
        // Opening a pipe for reading waits until something opens it for writing, so a load that
        // opened it could hang the test run. The watchdog covers just the load.
        testsupport::PipeWatchdog watchdog (beat.getFullPathName().toStdString(), std::chrono::seconds (20));
        result = session.loadFolder (demoFiles (folder), 48000.0, true);
    }
    // The pipe costs the song one stem and a warning. The other three still load, but without the
    // full set the session no longer counts as the demo.
    EXPECT_EQ (result.stemCount, 3) << result.message;
    EXPECT_EQ (result.warnings, juce::StringArray ("Beat.flac: a named pipe, not an audio file"));
    EXPECT_FALSE (session.holdsDemoSong());
}

TEST_F (DemoLoadTest, EditedFileLoadsAsAnOrdinarySong)
{
    ScratchFolder scratch;
    const auto folder = installDemo (scratch.folder, "Call Back");
    // Same size, one byte different, deep in the audio.
    const auto lead = folder.getChildFile ("Lead Vocals.flac");
    juce::MemoryBlock bytes;
    lead.loadFileAsData (bytes);
    // Flips the lowest bit of the middle byte. The size stays the same, so a comparison of sizes
    // could not tell this copy from the shipped stem.
    static_cast<char*> (bytes.getData())[bytes.getSize() / 2] ^= 0x01;
    lead.replaceWithData (bytes.getData(), bytes.getSize());

    const auto result = session.loadFolder (demoFiles (folder), 48000.0, true);
    EXPECT_EQ (result.stemCount, 4) << result.message;
    EXPECT_FALSE (session.holdsDemoSong());

    // applyDemoPlacement must leave a song alone that is not the demo, even though its files have
    // the demo's names.
    const auto before = plain (0, "x");
    session.applyDemoPlacement();
    EXPECT_EQ (plain (0, "x"), before);
}
