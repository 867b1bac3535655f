#pragma once
// Sets or clears one environment variable for the life of the object, for tests of code that
// reads the environment.
#include "platform/Environment.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace sennwick::testsupport
{
class ScopedVariable
{
public:
    ScopedVariable (const char* variable, std::optional<std::string> value)
        : name (variable), saved (platform::environmentValue (variable))
    {
        apply (value);
    }

    ~ScopedVariable() { apply (saved); }

private:
    void apply (const std::optional<std::string>& value)
    {
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<std::string> saved;
};
} // namespace sennwick::testsupport
