/*
 * Keeps one settings object per process over two properties files, the user's own and one for all
 * users. Construction only stores the paths; the first read or request for the user settings opens
 * both files and makes the all-users file the fallback.
 */
#include "ui/kit/SharedSettingsFile.h"
#include "ui/kit/SharedInstance.h"

#include "platform/ConfigFolders.h"

namespace tavik4::ui::detail
{
namespace
{
    juce::File settingsFileIn (const std::string& folder, const juce::PropertiesFile::Options& options)
    {
        // An empty folder gives an empty File rather than a relative path.
        if (folder.empty())
            return {};

        return juce::File (juce::String (folder))
            .getChildFile (options.folderName)
            .getChildFile (options.applicationName + options.filenameSuffix);
    }
} // namespace

juce::PropertiesFile::Options SharedSettingsFile::makeOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "OrvaneUI";
    o.filenameSuffix = ".settings";
    o.folderName = "Orvane Audio";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    // Changes are saved about 3 seconds after they are made, or on destruction if that comes
    // first.
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

SharedSettingsFile::Locations SharedSettingsFile::defaultLocations()
{
    const auto o = makeOptions();
    return { settingsFileIn (sennwick::platform::userConfigFolder(), o),
             settingsFileIn (sennwick::platform::allUsersConfigFolder(), o) };
}

SharedSettingsFile::SharedSettingsFile (Locations where)
    : locations (std::move (where)), options (makeOptions())
{
}

SharedSettingsFile::~SharedSettingsFile()
{
    // The user file goes first: it refers to the all-users file as its fallback. Deleting a
    // properties file writes its pending changes.
    userFile.reset();
    allUsersFile.reset();
}

std::shared_ptr<SharedSettingsFile> SharedSettingsFile::shared()
{
    // The caller must keep the pointer: when the last holder lets go, the files close and a later
    // call starts afresh.
    return tavik4::ui::sharedWhileHeld<SharedSettingsFile> ([] { return std::make_shared<SharedSettingsFile> (defaultLocations()); });
}

void SharedSettingsFile::open()
{
    // Threads may race to the first use; the lock lets one create the files while the others wait
    // and then find them open.
    const std::lock_guard<std::mutex> held (openLock);

    if (options.applicationName.isEmpty() || (userFile != nullptr && allUsersFile != nullptr))
        return;

    if (userFile == nullptr)
    {
        auto o = options;
        o.commonToAllUsers = false;
        userFile = std::make_unique<juce::PropertiesFile> (locations.userFile, o);
    }

    if (allUsersFile == nullptr)
    {
        auto o = options;
        o.commonToAllUsers = true;
        allUsersFile = std::make_unique<juce::PropertiesFile> (locations.allUsersFile, o);
    }

    // setFallbackPropertySet takes the user file's own lock.
    userFile->setFallbackPropertySet (allUsersFile.get());
}

bool SharedSettingsFile::getBool (const juce::String& key)
{
    open();

    if (userFile == nullptr)
        return true;

    // The user's value wins, then the all-users value; a key in neither file counts as true.
    return userFile->getBoolValue (key, true);
}

juce::PropertiesFile& SharedSettingsFile::userSettings()
{
    open();
    jassert (userFile != nullptr);
    // The reference is valid only while this object lives.
    return *userFile;
}
} // namespace tavik4::ui::detail
