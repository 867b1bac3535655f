#pragma once

#include "ui/stage/art/StageAssets.h"

#include <juce_core/juce_core.h>

#include <memory>

// Finding a room's art at run time: six places tried in a fixed order, one optional log line,
// then loading. Message thread; nothing is kept between calls.
namespace sennwick::ui
{
/** Everything the search looks at, gathered afresh for each search. */
struct StageSearchContext
{
    /** SENNWICK_STAGE_ASSETS; empty when unset. */
    juce::String envFolder;
    /** The library or program that holds the search code. */
    juce::File moduleFile;
    /** Paths of the modules loaded in the process. */
    juce::StringArray loadedModules;
    /** The version a bundle's art must carry. */
    juce::String expectedVersion;
    /** Where the installer puts the plug-in bundles, in search order. */
    juce::Array<juce::File> installedBundles;
    /** The shared data folders, each followed by Orvane Audio/Sennwick/Stage, in search order. */
    juce::Array<juce::File> sharedFolders;
    /** $HOME/Orvane Audio/sennwick, where the build machine's renders lie; empty without HOME. */
    juce::File developerFolder;
};

/** Where a room was found: the folder (empty File when not found) and the words that name the
    place, as the log line gives them. */
struct StageFolderMatch
{
    juce::File folder;
    juce::String source;
};

/** room0 .. room5. */
juce::String roomFolderName (int room);

/** folder/cameras.json is present. */
bool holdsStageCameras (const juce::File& folder);

/** stageFolder/stage-version.txt, trimmed, equals expected exactly (expected not empty). */
bool stageVersionMatches (const juce::File& stageFolder, const juce::String& expected);

/** The Sennwick.vst3 (or .aaxplugin, .component, .app) folder whose Contents folder holds the
    module; an empty File when there is none. Names compare case-sensitively. */
juce::File enclosingBundle (const juce::String& modulePath);

/** ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3, each followed by Sennwick.vst3. */
juce::Array<juce::File> installedBundlePaths();

/** The paths of the modules loaded in the process. */
juce::StringArray loadedModulePaths();

/** The context of a search in this process now. */
StageSearchContext stageSearchContext();

/** The six-step search without logging. */
StageFolderMatch resolveStageFolder (const StageSearchContext& context, int room);

/** The log line (without its line end) for a search's outcome, at the current local time. */
juce::String stageSearchLogLine (int room, const StageFolderMatch& match);

/** The search and its log line (written when SENNWICK_STAGE_LOG holds an absolute path);
    the room folder found, or an empty File. A folder whose art names another room, or that
    cannot draw anything, is logged as such and gives an empty File. */
juce::File locateStageFolder (int room);

/** Searches, logs and loads; null when nothing usable was found for that room. */
std::unique_ptr<StageAssets> findStageFolder (int room);

/** The hint the stage view shows under its missing-art message. */
juce::String stageArtMissingHint();
} // namespace sennwick::ui
