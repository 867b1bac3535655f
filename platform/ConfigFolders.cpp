#include "platform/ConfigFolders.h"

#include "platform/Environment.h"

namespace sennwick::platform
{
std::string userConfigFolder()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    const auto xdg = environmentText ("XDG_CONFIG_HOME");
    if (! xdg.empty() && xdg.front() == '/')
        return xdg;

    const auto home = environmentText ("HOME");
    if (home.empty())
        return {};

    return home + (home.back() == '/' ? ".config" : "/.config");
}

std::string allUsersConfigFolder()
{
    return "/etc/xdg";
}
} // namespace sennwick::platform
