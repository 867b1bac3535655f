/*
 * Describes the demo song and finds its folder on disk. enabled() joins the placements in the
 * table here with the digests and sizes of the shipped files, and demoSong() keeps that result, or
 * an empty song, for the whole process. locateFolder() then tries candidate folders in order, and
 * folderHoldsDemoStems() decides on each.
 */
#include "standalone/DemoSong.h"

#include "platform/ConfigFolders.h"
#include "platform/Environment.h"
#include "platform/FileStatus.h"
#include "standalone/DemoStemFiles.h"

namespace sennwick::standalone
{
namespace
{
// Serves twice: any non-empty value switches the demo song on, and an absolute path also names the
// folder to try first.
constexpr const char* kVariable = "SENNWICK_DEMO_SESSION";

// kPlacements fills this by position, so the order of the fields must match the columns there.
struct Placement
{
    const char* fileName;
    float x, z, width, erTrim, tailTrim, output;
};

// The file names are the keys into kDemoStemFiles and must match its entries exactly, including
// case.
constexpr Placement kPlacements[] = {
    { "Lead Vocals.flac", 0.0f, 0.1f, 50.0f, -6.0f, 4.0f, 0.0f },
    { "Adlibs.flac", -0.5f, 0.35f, 60.0f, 0.0f, 0.0f, 0.0f },
    { "Backing Vocals R.flac", 0.5f, 0.35f, 60.0f, 0.0f, 0.0f, 0.0f },
    { "Beat.flac", 0.0f, 0.4f, 100.0f, 0.0f, 0.0f, 1.2f },
};

// Returns a pointer to the table's entry, or null when no entry has that name.
const DemoStemFile* shippedFile (const char* name)
{
    for (const auto& f : kDemoStemFiles)
        if (juce::String (f.fileName) == name)
            return &f;
    return nullptr;
}

juce::File folderIfDemo (const std::string& location, const char* below, const DemoSong& song)
{
    // An unknown or relative base folder is skipped, which the caller sees as an empty File.
    if (location.empty() || location.front() != '/')
        return {};
    const auto folder = juce::File (juce::String (location)).getChildFile (below).getChildFile (song.folderName);
    return folderHoldsDemoStems (folder, song) ? folder : juce::File();
}
} // namespace

DemoSong DemoSong::enabled()
{
    DemoSong song;
    song.title = "Call Back";
    song.folderName = "Call Back";
    for (const auto& p : kPlacements)
    {
        DemoStem stem;
        stem.fileName = p.fileName;
        if (const auto* shipped = shippedFile (p.fileName))
        {
            // Lower case keeps the form that DemoStem promises for its digest.
            stem.digest = juce::String (shipped->digest).toLowerCase();
            stem.byteSize = shipped->byteSize;
        }
        stem.x = p.x;
        stem.z = p.z;
        stem.width = p.width;
        stem.erTrim = p.erTrim;
        stem.tailTrim = p.tailTrim;
        stem.output = p.output;
        song.stems.push_back (stem);
    }
    song.room = 4;
    song.size = 100;
    song.bright = 0;
    song.amount = 30;
    song.seat = 30;
    song.array = 0;
    return song;
}

DemoSong DemoSong::disabled()
{
    return {};
}

DemoSong DemoSong::fromEnvironment()
{
    return platform::environmentText (kVariable).empty() ? disabled() : enabled();
}

juce::File DemoSong::locateFolder() const
{
    if (stems.empty())
        return {};

    // Only an absolute path may name the folder; anything else would depend on the
    // working folder the program happened to start in.
    const auto named = platform::environmentText (kVariable);
    if (! named.empty() && named.front() == '/')
    {
        const juce::File folder { juce::String (named) };
        // A named folder that fails the test is no error; the search goes on with the data
        // folders.
        if (folderHoldsDemoStems (folder, *this))
            return folder;
    }

    // The user's folder goes first, so a copy there wins over a shared one.
    std::vector<std::string> dataFolders { platform::userDataFolder() };
    for (const auto& shared : platform::sharedDataFolders())
        dataFolders.push_back (shared);
    for (const auto& location : dataFolders)
        if (auto folder = folderIfDemo (location, "Orvane Audio/Sennwick/Stage/Demo", *this); folder != juce::File())
            return folder;

    return folderIfDemo (platform::homeFolder(), "Orvane Audio/sennwick/demo", *this);
}

const DemoSong& demoSong()
{
    // Later changes to the environment have no effect on this song.
    static const DemoSong song = DemoSong::fromEnvironment();
    return song;
}

bool folderHoldsDemoStems (const juce::File& folder, const DemoSong& song)
{
    if (! folder.isDirectory())
        return false;
    for (const auto& stem : song.stems)
    {
        // Only a regular file counts: the player opens these, and a pipe or device would block.
        const auto size = platform::regularFileSize (folder.getChildFile (stem.fileName).getFullPathName().toStdString());
        // Sizes alone are compared here; the digest plays no part in this check.
        if ((std::int64_t) size.value_or (0) != stem.byteSize)
            return false;
    }
    return true;
}
} // namespace sennwick::standalone
