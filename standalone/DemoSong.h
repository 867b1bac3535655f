#pragma once
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace sennwick::standalone
{
/** One stem of the demo song: the shipped file it must match byte for byte and the place the
    song's authors gave it, in the units of the parameters of the same ids. */
struct DemoStem
{
    juce::String digest;   // SHA-256 of the shipped file, 64 lowercase hex digits
    juce::String fileName;
    std::int64_t byteSize = 0;
    float x = 0, z = 0, width = 100, erTrim = 0, tailTrim = 0, output = 0;
};

/** The demo song: its title, its folder's name, its stems and the stage-wide values it is
    placed with. Without stems there is no demo song. */
struct DemoSong
{
    juce::String title;
    juce::String folderName;
    std::vector<DemoStem> stems;
    std::int32_t room = 0;
    float size = 100, bright = 0, amount = 20, seat = 30;
    std::int32_t array = 0;

    /** "Call Back" with its four shipped stems. */
    static DemoSong enabled();
    /** No demo song. */
    static DemoSong disabled();
    /** enabled () when SENNWICK_DEMO_SESSION is set and not empty, else disabled (). Reads the
        environment every call; demoSong () keeps the answer. */
    static DemoSong fromEnvironment();

    /** The folder that holds this song's stems, or an empty File: SENNWICK_DEMO_SESSION when it
        is an absolute path, then the user's and the shared data folders, then the home
        folder; the first that holds every stem with its exact size wins. */
    juce::File locateFolder() const;
};

/** The process-wide demo song, made from the environment on first use (thread-safe). */
const DemoSong& demoSong();

/** Whether folder is a directory holding every stem file of song at exactly its byte size. */
bool folderHoldsDemoStems (const juce::File& folder, const DemoSong& song);
} // namespace sennwick::standalone
