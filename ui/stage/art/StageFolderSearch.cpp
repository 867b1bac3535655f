/*
 * Gathers the places where a room's art may lie, takes the first that holds a cameras.json, then
 * judges that folder and logs the outcome. stageSearchContext reads the process and its
 * environment, resolveStageFolder walks that snapshot in order of precedence, and searchAndLog
 * reads the cameras of the match and, on request, loads the assets. The first match is final: a
 * folder refused by unusableReason ends the search with nothing, and later places are not tried.
 */
#include "ui/stage/art/StageFolderSearch.h"

#include "ui/stage/art/StageAssetFiles.h"
#include "ui/stage/art/StageLog.h"
#include "ui/stage/art/StageRoomCameras.h"

#include "platform/ConfigFolders.h"
#include "platform/Environment.h"
#include "platform/FileStatus.h"
#include "platform/ModulePaths.h"

namespace sennwick::ui
{
namespace
{
    const char* const sourceEnvironment = "SENNWICK_STAGE_ASSETS";
    const char* const sourceBeside = "beside the binary";
    const char* const sourceLoadedBundle = "a loaded Sennwick bundle";
    const char* const sourceInstalledBundle = "an installed bundle";
    const char* const sourceShared = "the shared folder";
    const char* const sourceDeveloper = "the build machine's renders";

    const char* const sharedStageFolder = "Orvane Audio/Sennwick/Stage";

    bool isAbsolutePath (const juce::String& path)
    {
        return path.startsWithChar ('/');
    }

    /** Path text up to its last separator ("/" for a top-level entry; the text itself when it
        has no separator). */
    juce::String parentOf (const juce::String& path)
    {
        const auto slash = path.lastIndexOfChar ('/');
        if (slash < 0)
            return path;
        // For "/usr" the slash is at 0, and cutting there would give an empty text instead of the
        // root.
        if (slash == 0)
            return "/";
        return path.substring (0, slash);
    }

    juce::String lastNameOf (const juce::String& path)
    {
        return path.substring (path.lastIndexOfChar ('/') + 1);
    }

    /** The Stage folder of a bundle when it carries the expected version and holds the room. */
    juce::File bundledRoom (const juce::File& bundle, const juce::String& expectedVersion, const juce::String& roomName)
    {
        const auto stage = bundle.getChildFile ("Contents").getChildFile ("Resources").getChildFile ("Stage");
        const auto folder = stage.getChildFile (roomName);
        // A bundle of another version may hold a room of the same name, so both are tested; a
        // mismatch yields an empty File and the caller goes on to its next bundle.
        if (stageVersionMatches (stage, expectedVersion) && holdsStageCameras (folder))
            return folder;
        return {};
    }

    /** Why a found folder cannot serve the room; empty when it can. */
    juce::String unusableReason (const StageRoomCameras& cameras, int room)
    {
        // An unreadable file is ruled out first, since its room number and plates would mean
        // nothing. One view with plates is enough: the folder is refused only when both lists are
        // empty.
        if (! cameras.readable)
            return "cameras.json is not a JSON object";
        if (cameras.room != room)
            return "its cameras.json names room " + juce::String (cameras.room);
        if (cameras.views[STAGE].plates.empty() && cameras.views[PLAN].plates.empty())
            return "no plate in either view";
        return {};
    }

    juce::String describe (const StageFolderMatch& match)
    {
        return match.folder.getFullPathName() + " (" + match.source + ")";
    }

    /** The search, its verdict on the folder and the log line; the usable folder or nothing.
        The notes of reading the folder (and loading it, when assets are loaded) are reported
        apart from the log. */
    juce::File searchAndLog (int room, StageAssets* loaded)
    {
        auto match = resolveStageFolder (stageSearchContext(), room);
        juce::StringArray lines, noted;
        juce::File result;

        if (match.folder == juce::File())
            lines.add (stageSearchLogLine (room, match));
        else
        {
            juce::StringArray notes;
            const auto cameras = readStageRoomCameras (match.folder, &notes);
            const auto reason = unusableReason (cameras, room);
            // Loading waits for the verdict, so a refused folder leaves *loaded untouched. The
            // notes of both steps gather in the same array.
            if (reason.isEmpty() && loaded != nullptr)
                *loaded = loadStageAssets (match.folder, cameras, &notes);

            if (reason.isEmpty())
            {
                lines.add (stageSearchLogLine (room, match));
                result = match.folder;
            }
            else
                lines.add (stageLogPrefix (room) + "not found (" + describe (match) + ": " + reason + ")");

            for (const auto& note : notes)
                noted.add (stageLogPrefix (room) + match.folder.getFullPathName() + "/" + note);
        }

        appendStageLog (lines);
        reportStageNotes (noted);
        return result;
    }
} // namespace

juce::String roomFolderName (int room)
{
    return "room" + juce::String (room);
}

bool holdsStageCameras (const juce::File& folder)
{
    return folder != juce::File() && isPresentFile (folder.getChildFile ("cameras.json"));
}

bool stageVersionMatches (const juce::File& stageFolder, const juce::String& expected)
{
    // An empty expected version is rejected before the file is read, or it would equal a version
    // file that trims to nothing.
    return expected.isNotEmpty() && readStageText (stageFolder.getChildFile ("stage-version.txt")).trim() == expected;
}

juce::File enclosingBundle (const juce::String& modulePath)
{
    static constexpr const char* bundleExtensions[] = { ".vst3", ".aaxplugin", ".component", ".app" };

    // Walks up one level at a time, keeping the name just left in below. From
    // /a/Sennwick.vst3/Contents/x86_64-linux/Sennwick.so it passes three names, then meets
    // Sennwick.vst3 with below equal to Contents and returns /a/Sennwick.vst3. A bundle name
    // without Contents directly under it on the path is passed over.
    juce::String current = modulePath, below;
    for (;;)
    {
        const auto name = lastNameOf (current);
        if (below == "Contents")
            for (const auto* extension : bundleExtensions)
                if (name == juce::String ("Sennwick") + extension)
                    return isAbsolutePath (current) ? juce::File (current) : juce::File();

        const auto parent = parentOf (current);
        // parentOf gives back "/" and a text without separator unchanged, which is what ends the
        // loop when no bundle encloses the module.
        if (parent == current)
            return {};
        below = name;
        current = parent;
    }
}

juce::Array<juce::File> installedBundlePaths()
{
    juce::Array<juce::File> bundles;
    // The copy under the home folder goes first, so it wins when several bundles qualify. Without
    // an absolute home path only the two system folders are listed.
    if (const auto home = platform::homeFolder(); isAbsolutePath (home))
        bundles.add (juce::File (home).getChildFile (".vst3/Sennwick.vst3"));
    bundles.add (juce::File ("/usr/local/lib/vst3/Sennwick.vst3"));
    bundles.add (juce::File ("/usr/lib/vst3/Sennwick.vst3"));
    return bundles;
}

juce::StringArray loadedModulePaths()
{
    juce::StringArray paths;
    for (const auto& path : platform::loadedModulePaths())
        paths.add (juce::String::fromUTF8 (path.c_str()));
    return paths;
}

StageSearchContext stageSearchContext()
{
    StageSearchContext context;
    context.envFolder = juce::String::fromUTF8 (platform::environmentText ("SENNWICK_STAGE_ASSETS").c_str());
    if (const auto module = juce::String::fromUTF8 (platform::ownModulePath().c_str()); isAbsolutePath (module))
        context.moduleFile = juce::File (module);
    context.loadedModules = loadedModulePaths();
    context.expectedVersion = stageArtVersion();
    context.installedBundles = installedBundlePaths();

    const auto shared = [&] (const std::string& folder) {
        if (const auto text = juce::String::fromUTF8 (folder.c_str()); isAbsolutePath (text))
            context.sharedFolders.add (juce::File (text).getChildFile (sharedStageFolder));
    };
    // The user's data folder is added ahead of the shared ones, and resolveStageFolder keeps that
    // order. Empty or relative entries are dropped.
    shared (platform::userDataFolder());
    for (const auto& folder : platform::sharedDataFolders())
        shared (folder);

    if (const auto home = juce::String::fromUTF8 (platform::homeFolder().c_str()); isAbsolutePath (home))
        context.developerFolder = juce::File (home).getChildFile ("Orvane Audio/sennwick");
    return context;
}

StageFolderMatch resolveStageFolder (const StageSearchContext& context, int room)
{
    const auto roomName = roomFolderName (room);

    if (context.envFolder.isNotEmpty())
    {
        // getChildFile takes an absolute path as it stands and resolves a relative one against the
        // working directory. A folder that holds nothing suitable is no error: the search moves on
        // to the next place.
        const auto e = juce::File::getCurrentWorkingDirectory().getChildFile (context.envFolder);
        if (holdsStageCameras (e.getChildFile (roomName)))
            return { e.getChildFile (roomName), sourceEnvironment };
        // Only room 0 may also lie directly in the folder, without a room0 level.
        if (room == 0 && holdsStageCameras (e))
            return { e, sourceEnvironment };
    }

    if (context.moduleFile != juce::File())
    {
        // Two levels up from Contents/x86_64-linux/Sennwick.so is Contents, so room 2 is looked
        // for in Contents/Resources/Stage/room2. No version is compared here, unlike for the
        // bundles below.
        const auto folder = context.moduleFile.getParentDirectory().getParentDirectory().getChildFile ("Resources/Stage").getChildFile (roomName);
        if (holdsStageCameras (folder))
            return { folder, sourceBeside };
    }

    for (const auto& path : context.loadedModules)
    {
        // A coarse filter that ignores case; enclosingBundle then compares names exactly, so a
        // path with only sennwick in lower case passes here and is still refused there.
        if (! path.containsIgnoreCase ("Sennwick") || ! isAbsolutePath (path))
            continue;
        if (const auto bundle = enclosingBundle (path); bundle != juce::File())
            if (const auto folder = bundledRoom (bundle, context.expectedVersion, roomName); folder != juce::File())
                return { folder, sourceLoadedBundle };
    }

    for (const auto& bundle : context.installedBundles)
        if (const auto folder = bundledRoom (bundle, context.expectedVersion, roomName); folder != juce::File())
            return { folder, sourceInstalledBundle };

    for (const auto& shared : context.sharedFolders)
        if (holdsStageCameras (shared.getChildFile (roomName)))
            return { shared.getChildFile (roomName), sourceShared };

    if (context.developerFolder != juce::File())
    {
        const auto renders = context.developerFolder.getChildFile ("r5/B").getChildFile (roomName);
        if (holdsStageCameras (renders))
            return { renders, sourceDeveloper };
        // Here cameras.json is expected directly in the folder, so it can serve room 0 alone, and
        // only when r5/B/room0 holds none.
        const auto older = context.developerFolder.getChildFile ("r4/B");
        if (room == 0 && holdsStageCameras (older))
            return { older, sourceDeveloper };
    }

    return {};
}

juce::String stageSearchLogLine (int room, const StageFolderMatch& match)
{
    return stageLogPrefix (room) + (match.folder == juce::File() ? juce::String ("not found") : describe (match));
}

juce::File locateStageFolder (int room)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    return searchAndLog (room, nullptr);
}

std::unique_ptr<StageAssets> findStageFolder (int room)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    auto assets = std::make_unique<StageAssets>();
    // The assets are filled before the folder is returned, so an empty File means that they were
    // never loaded and are dropped here.
    if (searchAndLog (room, assets.get()) == juce::File())
        return nullptr;
    return assets;
}

juce::String stageArtMissingHint()
{
    return "Run the Sennwick installer again to put them back.";
}
} // namespace sennwick::ui
