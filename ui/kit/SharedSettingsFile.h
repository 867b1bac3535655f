#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <mutex>

namespace tavik4::ui::detail
{
/** The UI kit's per-user preferences: a per-user settings file with an all-users copy that
    serves only as a read fallback for keys the per-user file lacks. One object per process
    while anyone holds it (see shared()); both files are opened on first use.

    Safe on any thread: the making of the two files is guarded here, and each
    juce::PropertiesFile guards its own keys. */
class SharedSettingsFile
{
public:
    /** Where the two files live. */
    struct Locations
    {
        juce::File userFile;
        juce::File allUsersFile;
    };

    /** The files of the process: "Orvane Audio/OrvaneUI.settings" in the user's configuration
        folder and in the all-users configuration folder. */
    static Locations defaultLocations();

    /** The options both files are made with (commonToAllUsers false). */
    static juce::PropertiesFile::Options makeOptions();

    /** Makes an unopened settings object for the given files. The process's object comes from
        shared(); this is for callers that need their own files. */
    explicit SharedSettingsFile (Locations locations);
    ~SharedSettingsFile();

    /** The process's settings object, made (unopened) when nobody holds one. Any thread. */
    static std::shared_ptr<SharedSettingsFile> shared();

    /** The boolean setting key: the per-user value, else the all-users value, else true.
        A boolean is read as the integer value of its text, non-zero meaning true. */
    bool getBool (const juce::String& key);

    /** The per-user file, with the all-users file linked as its fallback. */
    juce::PropertiesFile& userSettings();

    /** The locations this object reads and writes. */
    const Locations& getLocations() const noexcept { return locations; }

private:
    void open();

    const Locations locations;
    const juce::PropertiesFile::Options options;

    // Guards the lazy making of the two files; the editor and the update worker may both be
    // the first to ask for them.
    std::mutex openLock;
    std::unique_ptr<juce::PropertiesFile> userFile;
    std::unique_ptr<juce::PropertiesFile> allUsersFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedSettingsFile)
};
} // namespace tavik4::ui::detail
