/*
 * Works out the user's and the shared folders from environment variables, with fixed fallbacks.
 * Paths are only composed as text; nothing here checks that a folder exists or creates it.
 */
#include "platform/ConfigFolders.h"

#include "platform/Environment.h"

#include <algorithm>

namespace sennwick::platform
{
namespace
{
    // A relative XDG folder is invalid and ignored, as the base-directory rules say.
    std::string xdgFolder (const char* variable, const char* belowHome)
    {
        const auto xdg = environmentText (variable);
        if (! xdg.empty() && xdg.front() == '/')
            return xdg;

        const auto home = homeFolder();
        if (home.empty())
            return {};

        // The slash is added only when HOME lacks one, so "/home/" and "/home" both give
        // "/home/.config".
        return home + (home.back() == '/' ? "" : "/") + belowHome;
    }
} // namespace

std::string homeFolder()
{
    return environmentText ("HOME");
}

std::string userConfigFolder()
{
    return xdgFolder ("XDG_CONFIG_HOME", ".config");
}

std::string userDataFolder()
{
    return xdgFolder ("XDG_DATA_HOME", ".local/share");
}

std::vector<std::string> sharedDataFolders()
{
    std::vector<std::string> folders;
    const auto list = environmentText ("XDG_DATA_DIRS");
    std::size_t start = 0;
    // An end of list counts as a last separator, so "/a::b:/c" yields "/a" and "/c", dropping the
    // empty and relative entries. An empty list takes one pass, adds nothing and reaches the
    // fallback below.
    while (start <= list.size())
    {
        const auto end = std::min (list.find (':', start), list.size());
        const auto entry = list.substr (start, end - start);
        if (! entry.empty() && entry.front() == '/')
            folders.push_back (entry);
        start = end + 1;
    }

    if (folders.empty())
        folders = { "/usr/local/share", "/usr/share" };
    return folders;
}

std::vector<std::string> allUsersDataFolders()
{
    return { "/usr/local/share", "/usr/share" };
}

std::string allUsersConfigFolder()
{
    return "/etc/xdg";
}
} // namespace sennwick::platform
