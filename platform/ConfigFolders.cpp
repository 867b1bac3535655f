#include "platform/ConfigFolders.h"

#include "platform/Environment.h"

namespace sennwick::platform
{
namespace
{
// A relative XDG base folder is invalid and ignored, as the base-directory rules say.
std::string xdgFolder (const char* variable, const char* belowHome)
{
    const auto xdg = environmentText (variable);
    if (! xdg.empty() && xdg.front() == '/')
        return xdg;

    const auto home = environmentText ("HOME");
    if (home.empty())
        return {};

    return home + (home.back() == '/' ? "" : "/") + belowHome;
}
} // namespace

std::string userConfigFolder()
{
    return xdgFolder ("XDG_CONFIG_HOME", ".config");
}

std::string userDataFolder()
{
    return xdgFolder ("XDG_DATA_HOME", ".local/share");
}

std::vector<std::string> allUsersDataFolders()
{
    return { "/usr/local/share", "/usr/share" };
}

std::string homeFolder()
{
    const auto home = environmentText ("HOME");
    return ! home.empty() && home.front() == '/' ? home : std::string();
}

std::string allUsersConfigFolder()
{
    return "/etc/xdg";
}
} // namespace sennwick::platform
