#pragma once
#include <string>
#include <vector>

namespace sennwick::platform
{
/** The user's configuration folder: $XDG_CONFIG_HOME when it holds an absolute path, else
    $HOME/.config. Empty when neither can be worked out (no HOME). */
std::string userConfigFolder();

/** The configuration folder shared by all users of the machine: /etc/xdg. */
std::string allUsersConfigFolder();

/** The user's home folder ($HOME); empty when it is unset or empty. */
std::string homeFolder();

/** The user's data folder: $XDG_DATA_HOME when it holds an absolute path, else
    $HOME/.local/share; empty without either. */
std::string userDataFolder();

/** The data folders shared by all users: the absolute entries of $XDG_DATA_DIRS in order,
    or /usr/local/share and /usr/share when it gives none. */
std::vector<std::string> sharedDataFolders();

/** The data folders shared by all users, searched in this order: /usr/local/share, /usr/share. */
std::vector<std::string> allUsersDataFolders();
} // namespace sennwick::platform
