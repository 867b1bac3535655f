#pragma once
#include <string>

namespace sennwick::platform
{
/** The user's configuration folder: $XDG_CONFIG_HOME when it holds an absolute path, else
    $HOME/.config. Empty when neither can be worked out (no HOME). */
std::string userConfigFolder();

/** The configuration folder shared by all users of the machine: /etc/xdg. */
std::string allUsersConfigFolder();
} // namespace sennwick::platform
