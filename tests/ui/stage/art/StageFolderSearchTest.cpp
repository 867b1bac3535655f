/*
 * Exercises the search for a room's art folder, from collecting the candidate places to loading
 * what was found and logging the outcome. resolveStageFolder works on a context passed in and
 * looks for cameras.json, so most ordering tests build that context by hand inside a temporary
 * fixture. findStageFolder and locateStageFolder read the process environment instead, which is
 * why their tests redirect the variables before the first call. The environment, the time zone and
 * the working directory are shared by the whole process, so each test that changes them has to put
 * them back before another test runs.
 */
#include "ui/stage/art/StageFolderSearch.h"

#include "platform/support/ScopedVariable.h"
#include "ui/stage/support/StageFixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

using namespace sennwick::ui;
using namespace sennwick::test;
using sennwick::testsupport::ScopedVariable;

namespace
{
/** The places of the search, each with a room folder for room, under the fixture's root. */
struct Places
{
    // Only paths are composed here; a place stays without art until offer writes into it. A test
    // can therefore choose exactly which places compete.
    explicit Places (const StageFixture& f)
    {
        context.expectedVersion = "1.0.9";
        context.envFolder = f.root.getChildFile ("env").getFullPathName();
        context.moduleFile = f.root.getChildFile ("beside/Sennwick.vst3/Contents/x86_64-linux/Sennwick.so");
        loadedBundle = f.root.getChildFile ("loaded/Sennwick.vst3");
        // The first entry is a module outside any product bundle, so the search has to pass over
        // it and go on to the second. The installed bundles and shared folders below likewise
        // begin with a path that offer does not fill.
        context.loadedModules = { "/usr/lib/libc.so.6", loadedBundle.getFullPathName() + "/Contents/x86_64-linux/Sennwick.so" };
        installedBundle = f.root.getChildFile ("installed/Sennwick.vst3");
        context.installedBundles = { f.root.getChildFile ("nowhere/Sennwick.vst3"), installedBundle };
        context.sharedFolders = { f.root.getChildFile ("data/Orvane Audio/Sennwick/Stage"),
                                  f.root.getChildFile ("usr/share/Orvane Audio/Sennwick/Stage") };
        context.developerFolder = f.root.getChildFile ("home/Orvane Audio/sennwick");
    }

    static juce::File stageOf (const juce::File& bundle) { return bundle.getChildFile ("Contents/Resources/Stage"); }

    /** The room folder that place i offers (0..5, in search order). */
    juce::File roomAt (int place, int room) const
    {
        // The numbering has to stay in step with sourceWords, since the tests use one index for
        // both the expected folder and the expected source text.
        const auto name = roomFolderName (room);
        switch (place)
        {
            case 0: return juce::File (context.envFolder).getChildFile (name);
            // Two levels up from the binary is Contents, so the art is looked for in
            // Resources/Stage next to the architecture folder.
            case 1: return context.moduleFile.getParentDirectory().getParentDirectory().getChildFile ("Resources/Stage").getChildFile (name);
            case 2: return stageOf (loadedBundle).getChildFile (name);
            case 3: return stageOf (installedBundle).getChildFile (name);
            case 4: return context.sharedFolders[1].getChildFile (name);
            default: return context.developerFolder.getChildFile ("r5/B").getChildFile (name);
        }
    }

    void offer (int place, int room) const
    {
        StageFixture::writeText (roomAt (place, room).getChildFile ("cameras.json"), "{}");
        // Loaded and installed bundles count only with a matching version file, which lies in the
        // Stage folder above the rooms. The place beside the binary gets none and has to be found
        // without it.
        if (place == 2 || place == 3)
            StageFixture::writeText (roomAt (place, room).getParentDirectory().getChildFile ("stage-version.txt"), "1.0.9");
    }

    StageSearchContext context;
    juce::File loadedBundle, installedBundle;
};

const char* const sourceWords[] = { "SENNWICK_STAGE_ASSETS", "beside the binary", "a loaded Sennwick bundle",
                                    "an installed bundle", "the shared folder", "the build machine's renders" };

juce::StringArray logLines (const juce::File& log)
{
    // Splitting at the line feed alone leaves the carriage return at the end of each line. The
    // patterns and endsWith checks below expect it there.
    juce::StringArray lines;
    lines.addTokens (log.loadFileAsString(), "\n", "");
    lines.removeEmptyStrings();
    return lines;
}

/** Makes the search see only the fixture: home, data folders and the art variable. */
struct IsolatedSearch
{
    // The log variable names a file in the fixture as well, so each search leaves lines that the
    // test can read back. Create this before the first search, and keep it alive until the last
    // one.
    explicit IsolatedSearch (const StageFixture& f)
        : home ("HOME", f.folder ("home").getFullPathName().toStdString()),
          dataHome ("XDG_DATA_HOME", f.folder ("data").getFullPathName().toStdString()),
          dataDirs ("XDG_DATA_DIRS", f.folder ("usr/share").getFullPathName().toStdString()),
          assets ("SENNWICK_STAGE_ASSETS", f.folder ("env").getFullPathName().toStdString()),
          log ("SENNWICK_STAGE_LOG", f.root.getChildFile ("search.log").getFullPathName().toStdString()),
          logFile (f.root.getChildFile ("search.log"))
    {
    }

    ScopedVariable home, dataHome, dataDirs, assets, log;
    juce::File logFile;
};
} // namespace

TEST (StageFolderSearch, EnclosingBundleWalksUpToTheProductsBundle)
{
    struct Case
    {
        const char* module;
        const char* bundle;
    };
    // In the matching rows the path runs bundle, Contents, one folder, binary. The binary's own
    // name does not matter, as the row ending in x shows, and with nested bundles the innermost
    // one wins. A bundle name without Contents below it, a foreign name or extension, or a
    // relative path gives an empty file.
    const Case cases[] = {
        { "/usr/lib/vst3/Sennwick.vst3/Contents/x86_64-linux/Sennwick.so", "/usr/lib/vst3/Sennwick.vst3" },
        { "/Applications/Sennwick.app/Contents/MacOS/Sennwick", "/Applications/Sennwick.app" },
        { "/p/Sennwick.aaxplugin/Contents/x64/Sennwick.aaxplugin", "/p/Sennwick.aaxplugin" },
        { "/p/Sennwick.component/Contents/MacOS/x", "/p/Sennwick.component" },
        { "/Sennwick.vst3/Contents/x86_64-linux/Sennwick.so", "/Sennwick.vst3" },
        { "/p/Sennwick.vst3/Contents/Sennwick.vst3/Contents/a/b.so", "/p/Sennwick.vst3/Contents/Sennwick.vst3" },
        // Names compare case-sensitively on this system.
        { "/p/sennwick.VST3/contents/x86_64-linux/Sennwick.so", "" },
        { "/p/Sennwick.vst3/contents/x86_64-linux/Sennwick.so", "" },
        { "/p/Sennwick.vst3/Sennwick.so", "" },
        { "/p/Other.vst3/Contents/x86_64-linux/Other.so", "" },
        { "/p/Sennwick.vst2/Contents/x/Sennwick.so", "" },
        { "relative/Sennwick.vst3/Contents/x/Sennwick.so", "" },
        { "Sennwick.so", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (enclosingBundle (c.module).getFullPathName(), juce::String (c.bundle)) << c.module;
}

TEST (StageFolderSearch, EachPlaceWinsOverTheLaterOnes)
{
    for (int first = 0; first < 6; ++first)
    {
        // Each round needs a fresh fixture, or the rooms offered in the round before would still
        // be there and win.
        StageFixture fixture;
        const Places places (fixture);
        // All later places hold the same room, so the result shows precedence and not just the
        // only candidate. With first = 2, for example, places 2 to 5 compete and the loaded bundle
        // has to win.
        for (int place = first; place < 6; ++place)
            places.offer (place, 2);

        const auto match = resolveStageFolder (places.context, 2);
        EXPECT_EQ (match.folder, places.roomAt (first, 2)) << first;
        EXPECT_EQ (match.source, sourceWords[first]) << first;
        // Room 3 is offered nowhere: a place that holds room 2 must not stand in for another room.
        EXPECT_TRUE (resolveStageFolder (places.context, 3).folder == juce::File()) << first;
    }
}

TEST (StageFolderSearch, RoomZeroAndDeveloperFallbacks)
{
    StageFixture fixture;
    const Places places (fixture);

    // cameras.json directly in the variable's folder serves room 0 only.
    StageFixture::writeText (juce::File (places.context.envFolder).getChildFile ("cameras.json"), "{}");
    EXPECT_EQ (resolveStageFolder (places.context, 0).folder, juce::File (places.context.envFolder));
    EXPECT_EQ (resolveStageFolder (places.context, 0).source, "SENNWICK_STAGE_ASSETS");
    EXPECT_EQ (resolveStageFolder (places.context, 3).folder, juce::File());

    // An empty variable skips the step.
    auto noEnv = places.context;
    noEnv.envFolder = {};
    const auto older = noEnv.developerFolder.getChildFile ("r4/B");
    StageFixture::writeText (older.getChildFile ("cameras.json"), "{}");
    // This file is a decoy. It has the layout of a room folder, yet the older renders must not be
    // used for room 1.
    StageFixture::writeText (older.getChildFile ("room1/cameras.json"), "{}");
    EXPECT_EQ (resolveStageFolder (noEnv, 0).folder, older);
    EXPECT_EQ (resolveStageFolder (noEnv, 1).folder, juce::File()); // r4/B only serves room 0
    places.offer (5, 0);
    EXPECT_EQ (resolveStageFolder (noEnv, 0).folder, places.roomAt (5, 0)); // r5/B/room0 first

    // A folder named cameras.json does not count.
    auto none = noEnv;
    // An empty developer folder drops the last step too, so the shared folder is the only place
    // left that could answer.
    none.developerFolder = juce::File();
    places.roomAt (4, 1).getChildFile ("cameras.json").createDirectory();
    EXPECT_EQ (resolveStageFolder (none, 1).folder, juce::File());
}

TEST (StageFolderSearch, BundlesNeedTheirVersionFile)
{
    struct Case
    {
        const char* version; // nullptr: no file
        bool matches;
    };
    // Surrounding white space and line ends are trimmed, then the whole text has to be equal. A
    // longer number such as 1.0.10, a suffix or a second word is a different version, and so is an
    // empty or absent file.
    const Case cases[] = { { " 1.0.9\n", true }, { "1.0.9\r\n", true }, { "1.0.9", true }, { "1.0.10", false },
                           { "1.0.9-beta", false }, { "1.0.9 1", false }, { "", false }, { nullptr, false } };
    for (const auto& c : cases)
    {
        StageFixture fixture;
        Places places (fixture);
        places.offer (2, 1);
        places.offer (3, 1);
        const auto versionFile = Places::stageOf (places.loadedBundle).getChildFile ("stage-version.txt");
        // offer has already written a matching version into both bundles. Only the loaded one is
        // changed here, so the installed one remains a valid fallback.
        if (c.version == nullptr)
            versionFile.deleteFile();
        else
            StageFixture::writeText (versionFile, c.version);

        EXPECT_EQ (stageVersionMatches (Places::stageOf (places.loadedBundle), "1.0.9"), c.matches) << c.version;
        // A bundle passed over: the search goes on to the installed bundle.
        EXPECT_EQ (resolveStageFolder (places.context, 1).source, c.matches ? sourceWords[2] : sourceWords[3]) << c.version;
    }
    StageFixture fixture;
    // An empty expected version must not match a folder that has no version file, although both
    // sides could be read as empty text.
    EXPECT_FALSE (stageVersionMatches (fixture.root, ""));

    // A module path with the product's name that is not absolute, or without the name, is
    // not walked; the same bundle is then found as installed.
    Places places (fixture);
    places.offer (2, 4);
    auto context = places.context;
    // The same bundle is now reachable through two steps, so the reported source tells which of
    // them found it.
    context.installedBundles = { places.loadedBundle };
    context.loadedModules = { "loaded/Sennwick.vst3/Contents/x86_64-linux/Sennwick.so" };
    EXPECT_EQ (resolveStageFolder (context, 4).source, sourceWords[3]);
    context.loadedModules = { places.loadedBundle.getFullPathName() + "/Contents/x86_64-linux/Sennwick.so" };
    EXPECT_EQ (resolveStageFolder (context, 4).source, sourceWords[2]);
}

TEST (StageFolderSearch, ContextOfThisProcess)
{
    StageFixture fixture;
    ScopedVariable home ("HOME", std::string ("/home/mix"));
    // With this variable unset, the per-user data folder has to fall back to .local/share under
    // HOME. The entries of XDG_DATA_DIRS follow it in their given order, split at the colon.
    ScopedVariable dataHome ("XDG_DATA_HOME", std::nullopt);
    ScopedVariable dataDirs ("XDG_DATA_DIRS", std::string ("/opt/share:/usr/share"));
    ScopedVariable assets ("SENNWICK_STAGE_ASSETS", std::string ("/art"));

    const auto context = stageSearchContext();
    EXPECT_EQ (context.envFolder, "/art");
    EXPECT_EQ (context.expectedVersion, "1.0.9");
    EXPECT_TRUE (context.moduleFile.existsAsFile());
    EXPECT_FALSE (context.loadedModules.isEmpty());
    // The running executable comes first in the list of modules.
    EXPECT_EQ (context.loadedModules[0], juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());

    juce::StringArray bundles, shared;
    for (const auto& f : context.installedBundles)
        bundles.add (f.getFullPathName());
    for (const auto& f : context.sharedFolders)
        shared.add (f.getFullPathName());
    EXPECT_EQ (bundles, juce::StringArray ("/home/mix/.vst3/Sennwick.vst3", "/usr/local/lib/vst3/Sennwick.vst3", "/usr/lib/vst3/Sennwick.vst3"));
    EXPECT_EQ (shared, juce::StringArray ("/home/mix/.local/share/Orvane Audio/Sennwick/Stage", "/opt/share/Orvane Audio/Sennwick/Stage",
                                          "/usr/share/Orvane Audio/Sennwick/Stage"));
    EXPECT_EQ (context.developerFolder.getFullPathName(), "/home/mix/Orvane Audio/sennwick");

    // Without HOME there is no developer folder, and the per-user bundle is dropped rather than
    // built from an empty path, which leaves the two system bundles.
    ScopedVariable noHome ("HOME", std::nullopt);
    EXPECT_EQ (stageSearchContext().developerFolder, juce::File());
    EXPECT_EQ (stageSearchContext().installedBundles.size(), 2);
}

TEST (StageFolderSearch, LogLineAndItsTimeZone)
{
    StageFixture fixture;
    IsolatedSearch isolated (fixture);
    StageFixture::writeRoom (fixture.folder ("env/room2"), 2);

    // The fixture's path goes into the pattern as literal text, so each character with a meaning
    // in a regular expression gets a backslash first; a dot in a folder name would otherwise match
    // anything. The closing \r is needed because regex_match has to cover the whole line.
    const std::regex found (R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(Z|[+-]\d{2}:\d{2}) Sennwick 1\.0\.9 room 2: )"
                            + std::regex_replace (fixture.root.getChildFile ("env/room2").getFullPathName().toStdString(),
                                                  std::regex (R"([.^$|()\[\]{}*+?\\])"), R"(\$&)")
                            + R"( \(SENNWICK_STAGE_ASSETS\)\r)");
    const std::regex notFound (R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(Z|[+-]\d{2}:\d{2}) Sennwick 1\.0\.9 room 4: not found\r)");

    const auto assets = findStageFolder (2);
    ASSERT_NE (assets, nullptr);
    EXPECT_EQ (assets->room, 2);
    EXPECT_EQ (findStageFolder (4), nullptr);
    EXPECT_EQ (locateStageFolder (2), fixture.root.getChildFile ("env/room2"));

    const auto lines = logLines (isolated.logFile);
    // Each of the three calls adds one line, the failed search and locateStageFolder included.
    ASSERT_EQ (lines.size(), 3) << isolated.logFile.loadFileAsString();
    EXPECT_TRUE (std::regex_match (lines[0].toStdString(), found)) << lines[0];
    EXPECT_TRUE (std::regex_match (lines[1].toStdString(), notFound)) << lines[1];
    EXPECT_TRUE (std::regex_match (lines[2].toStdString(), found)) << lines[2];
    EXPECT_TRUE (isolated.logFile.loadFileAsString().endsWith ("\r\n"));

    // The offset from UTC as the local zone gives it.
    const auto savedZone = sennwick::platform::environmentValue ("TZ");
    struct Zone
    {
        const char* tz;
        const char* suffix;
    };
    // POSIX zone strings count hours west of Greenwich as positive, the reverse of the logged
    // offset: XYZ-1 is one hour east and logs +01:00, XYZ+3:30 logs -03:30. None of them has a
    // summer time rule, so the result does not depend on the date.
    for (const auto& z : { Zone { "UTC0", "Z Sennwick" }, Zone { "XYZ-1", "+01:00 Sennwick" }, Zone { "XYZ+3:30", "-03:30 Sennwick" } })
    {
        // The C library keeps the zone it has read, so tzset has to follow each change of TZ. The
        // call after the loop does the same once the last of these variables has gone out of
        // scope.
        ScopedVariable tz ("TZ", std::string (z.tz));
        ::tzset();
        EXPECT_TRUE (stageSearchLogLine (0, {}).contains (z.suffix)) << stageSearchLogLine (0, {});
    }
    ::tzset();

    // Only an absolute path is a log file.
    isolated.logFile.deleteFile();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // If a relative log path were followed, it would end up in this folder, where the check below
    // looks for it. Keep fatal assertions out of the stretch up to the restoring call, since they
    // return from the test and would leave the process in this directory.
    fixture.root.setAsCurrentWorkingDirectory();
    {
        ScopedVariable relative ("SENNWICK_STAGE_LOG", std::string ("stage.log"));
        findStageFolder (2);
        ScopedVariable unset ("SENNWICK_STAGE_LOG", std::nullopt);
        findStageFolder (2);
    }
    cwd.setAsCurrentWorkingDirectory();
    EXPECT_FALSE (fixture.root.getChildFile ("stage.log").exists());
    EXPECT_FALSE (isolated.logFile.exists());

    // A log file that cannot be written changes nothing else.
    ScopedVariable unwritable ("SENNWICK_STAGE_LOG", fixture.folder ("a-folder").getFullPathName().toStdString());
    EXPECT_NE (findStageFolder (2), nullptr);
}

TEST (StageFolderSearch, FoundArtThatCannotServeTheRoomIsNotFound)
{
    struct Case
    {
        const char* what;
        int room;
        juce::String cameras; // written over the room's cameras.json
        const char* reason;
    };
    // The object is well formed but names room 3, while it is written into the folder of room 2.
    const auto otherRoom = "{ \"room\": 3, \"cameras\": { \"plan\": " + StageFixture::orthoCamera (StageFixture::resolution (1000, 1000, "plan_1000")) + " } }";
    const auto noPlate = "{ \"room\": 2, \"cameras\": { \"plan\": " + StageFixture::orthoCamera (StageFixture::resolution (1000, 1000, "gone")) + " } }";
    const Case cases[] = {
        { "names another room", 2, otherRoom, "its cameras.json names room 3" },
        { "not an object", 2, "[ 2 ]", "cameras.json is not a JSON object" },
        { "not an object, room 0", 0, "\"room0\"", "cameras.json is not a JSON object" },
        { "broken JSON", 0, "{ \"room\": 0, ", "cameras.json is not a JSON object" },
        { "no plate in either view", 2, noPlate, "no plate in either view" },
    };

    for (const auto& c : cases)
    {
        StageFixture fixture;
        IsolatedSearch isolated (fixture);
        const auto room = fixture.folder ("env/" + roomFolderName (c.room));
        // A complete room is written first and only its cameras.json replaced, so the reason in
        // the log comes from that file. The folder still passes the search, which asks only that
        // the file exists; it is the loading step that turns it down.
        StageFixture::writeRoom (room, c.room);
        StageFixture::writeText (room.getChildFile ("cameras.json"), c.cameras);

        EXPECT_EQ (findStageFolder (c.room), nullptr) << c.what;
        EXPECT_EQ (locateStageFolder (c.room), juce::File()) << c.what;
        const auto lines = logLines (isolated.logFile);
        ASSERT_FALSE (lines.isEmpty()) << c.what;
        // The first line belongs to findStageFolder. A rejected folder is logged as not found,
        // with its path, source and reason in brackets.
        EXPECT_TRUE (lines[0].contains (": not found (" + room.getFullPathName() + " (SENNWICK_STAGE_ASSETS): " + c.reason + ")"))
            << c.what << "\n" << lines[0];
    }
}

TEST (StageFolderSearch, TheLogHoldsTheSearchLineAndDamagedFilesAreNamedOnStandardError)
{
    StageFixture fixture;
    IsolatedSearch isolated (fixture);
    const auto room = fixture.folder ("env/room1");
    StageFixture::writeRoom (room, 1);
    const char notAPng[] = "\x89PNG but not really"; // bytes: juce::String takes only ASCII from a char*
    // The size leaves out the terminating zero of the array, so the file holds just the visible
    // bytes.
    room.getChildFile ("listener_plan_512.png").replaceWithData (notAPng, sizeof (notAPng) - 1);
    StageFixture::writeText (room.getChildFile ("style.json"), "{ \"stage\": ");

    // The capture has to begin before the search, because the notes are written while the art is
    // loaded.
    CapturedErrors errors;
    const auto assets = findStageFolder (1);
    ASSERT_NE (assets, nullptr);
    // A damaged picture costs only itself: the room is still served, and the listener of the other
    // view stays usable.
    EXPECT_FALSE (assets->views[PLAN].listener.image.isValid());
    EXPECT_TRUE (assets->views[STAGE].listener.image.isValid());

    const auto lines = logLines (isolated.logFile);
    // Two files are damaged, yet the log gets a single line without a word about them; their
    // details go to standard error.
    ASSERT_EQ (lines.size(), 1) << isolated.logFile.loadFileAsString();
    EXPECT_TRUE (lines[0].endsWith ("room 1: " + room.getFullPathName() + " (SENNWICK_STAGE_ASSETS)\r")) << lines[0];

    const auto noted = errors.written();
    EXPECT_TRUE (noted.contains ("room 1: " + room.getFullPathName() + "/listener_plan_512.png: not a PNG or JPEG file")) << noted;
    EXPECT_TRUE (noted.contains ("room 1: " + room.getFullPathName() + "/style.json: not a JSON object")) << noted;

    // Without the variable, neither.
    errors.clear();
    ScopedVariable unset ("SENNWICK_STAGE_LOG", std::nullopt);
    EXPECT_NE (findStageFolder (1), nullptr);
    EXPECT_TRUE (errors.written().isEmpty()) << errors.written();
}

TEST (StageFolderSearch, FixedTexts)
{
    // These texts are compared word for word, and the folder names also decide where the search
    // looks, so changing one breaks art that is already in place.
    EXPECT_EQ (roomFolderName (0), "room0");
    EXPECT_EQ (roomFolderName (5), "room5");
    EXPECT_EQ (stageArtMissingHint(), "Run the Sennwick installer again to put them back.");
}
