/*
 * Checks how settings are looked up in two files, a per-user one and an all-users one, and how the
 * shared instance lives and dies. A key is taken from the per-user file first, then from the
 * all-users file, and the two switches tested here count as on when neither has them. Each test
 * works in its own temporary folder, writes the XML by hand where it needs content, and only then
 * opens a settings object, because an open object keeps what it has read.
 */
#include "ui/kit/SharedSettingsFile.h"

#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <cstdlib>

using tavik4::ui::detail::SharedSettingsFile;

namespace
{
juce::File settingsFileUnder (const juce::File& folder)
{
    return folder.getChildFile ("Orvane Audio").getChildFile ("OrvaneUI.settings");
}

// Writes the XML layout that juce::PropertiesFile reads. The whole file is replaced, so a key left
// out of values is gone afterwards. A failed ASSERT here leaves only this helper; the calling test
// carries on.
void writeSettings (const juce::File& file, std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::XmlElement root ("PROPERTIES");
    for (const auto& [name, val] : values)
    {
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", name);
        value->setAttribute ("val", val);
    }
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (root.writeTo (file));
}

class SharedSettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random part of the name keeps test runs at the same time out of each other's
        // folders.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("settings-test-" + juce::Uuid().toString());
        ASSERT_TRUE (root.createDirectory());
        userFolder = root.getChildFile ("user");
        allUsersFolder = root.getChildFile ("all");
        ::setenv ("XDG_CONFIG_HOME", userFolder.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        ::unsetenv ("XDG_CONFIG_HOME");
        root.deleteRecursively();
    }

    SharedSettingsFile::Locations locations() const
    {
        // The order matters in this positional initialiser: per-user file first, all-users file
        // second.
        return { settingsFileUnder (userFolder), settingsFileUnder (allUsersFolder) };
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File root, userFolder, allUsersFolder;
};
} // namespace

TEST_F (SharedSettingsFileTest, NoFilesMeansBothSwitchesOn)
{
    SharedSettingsFile settings (locations());
    EXPECT_TRUE (settings.getBool ("showTooltips"));
    EXPECT_TRUE (settings.getBool ("checkForUpdates"));
}

TEST_F (SharedSettingsFileTest, AllUsersFileIsTheFallbackForMissingKeys)
{
    writeSettings (settingsFileUnder (allUsersFolder), { { "showTooltips", "0" }, { "checkForUpdates", "0" } });
    writeSettings (settingsFileUnder (userFolder), { { "checkForUpdates", "1" } });
    {
        SharedSettingsFile settings (locations());
        EXPECT_FALSE (settings.getBool ("showTooltips"));
        EXPECT_TRUE (settings.getBool ("checkForUpdates"));
    }

    // This drops checkForUpdates from the per-user file, so the lookup swaps round: showTooltips
    // now comes from there as 1, and checkForUpdates falls back to the 0 in the all-users file.
    writeSettings (settingsFileUnder (userFolder), { { "showTooltips", "1" } });
    SharedSettingsFile settings (locations());
    EXPECT_TRUE (settings.getBool ("showTooltips"));
    EXPECT_FALSE (settings.getBool ("checkForUpdates"));
}

TEST_F (SharedSettingsFileTest, KeysAreCaseSensitive)
{
    writeSettings (settingsFileUnder (userFolder), { { "ShowTooltips", "0" }, { "showtooltips", "0" } });
    SharedSettingsFile settings (locations());
    // Neither stored spelling matches exactly, so this gets the default of on; the stored 0 shows
    // only under its own spelling.
    EXPECT_TRUE (settings.getBool ("showTooltips"));
    EXPECT_FALSE (settings.getBool ("ShowTooltips"));
}

TEST_F (SharedSettingsFileTest, ChangesAreWrittenToThePerUserFileOnly)
{
    {
        SharedSettingsFile settings (locations());
        settings.userSettings().setValue ("updates.x.latest", "2.0");
        settings.userSettings().saveIfNeeded();
    }

    EXPECT_TRUE (settingsFileUnder (userFolder).existsAsFile());
    EXPECT_FALSE (settingsFileUnder (allUsersFolder).exists());
    // A second object has to read the value from disk, which proves that it was saved and not just
    // held in memory.
    SharedSettingsFile again (locations());
    EXPECT_EQ (again.userSettings().getValue ("updates.x.latest"), "2.0");
}

TEST_F (SharedSettingsFileTest, SharedIsOneObjectWhileHeldAndReadsAgainAfterRelease)
{
    auto first = SharedSettingsFile::shared();
    EXPECT_EQ (first->getLocations().userFile, settingsFileUnder (userFolder));
    EXPECT_TRUE (first->getBool ("showTooltips"));

    // Written behind the open object's back: it keeps what it read.
    writeSettings (settingsFileUnder (userFolder), { { "showTooltips", "0" } });
    auto second = SharedSettingsFile::shared();
    EXPECT_EQ (first.get(), second.get());
    EXPECT_TRUE (second->getBool ("showTooltips"));

    // Both holders must let go. While either pointer remains, shared() hands out the same object
    // with the old value, and the file would not be read again.
    first.reset();
    second.reset();

    auto fresh = SharedSettingsFile::shared();
    EXPECT_FALSE (fresh->getBool ("showTooltips"));
}

TEST_F (SharedSettingsFileTest, SharedFromManyThreadsGivesOneObject)
{
    // Holding one reference throughout keeps the object alive between the threads' calls. Without
    // it, the last release could destroy the object and a later call would rightly make another.
    auto held = SharedSettingsFile::shared();
    std::vector<std::thread> threads;
    std::atomic<int> same { 0 };
    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([&]
                              {
                                  for (int k = 0; k < 200; ++k)
                                      same += SharedSettingsFile::shared() == held ? 1 : 0;
                              });
    // The joins run under a time limit so that a deadlock inside shared() shows up as a failure.
    sennwick::test::returnsWithin (std::chrono::seconds (10), "eight threads asking for the shared settings", [&]
    {
        for (auto& t : threads)
            t.join();
    });
    EXPECT_EQ (same.load(), 8 * 200);
}
