/*
 * Copies environment variables into strings the caller owns, so later changes to the environment
 * do not affect a result already returned.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace sennwick::platform
{
std::optional<std::string> environmentValue (const char* name)
{
    // getenv must not be given a null name.
    if (name == nullptr)
        return std::nullopt;

    if (const char* value = std::getenv (name))
        return std::string (value);

    return std::nullopt;
}

std::string environmentText (const char* name)
{
    return environmentValue (name).value_or (std::string());
}
} // namespace sennwick::platform
