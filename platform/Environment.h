#pragma once
#include <optional>
#include <string>

namespace sennwick::platform
{
/** The value of an environment variable, or nothing when it is not set. An empty value is
    returned as an empty string, so a caller that treats "set" as a switch can tell the two
    apart. Safe on any thread as long as nobody changes the environment meanwhile. */
std::optional<std::string> environmentValue (const char* name);

/** The value of an environment variable; an unset and an empty variable both give "". */
std::string environmentText (const char* name);
} // namespace sennwick::platform
