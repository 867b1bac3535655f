/*
 * Applies a new value, or none, to an environment variable and puts back the saved one on
 * destruction, so a test's change ends with its scope.
 */
#pragma once

#include "platform/Environment.h"

#include <cstdlib>
#include <optional>
#include <string>

/** Sets or clears one environment variable for the life of the object. */
class ScopedVariable
{
public:
    ScopedVariable (const char* variable, std::optional<std::string> value)
        : name (variable), saved (sennwick::platform::environmentValue (variable))
    {
        apply (value);
    }

    ~ScopedVariable() { apply (saved); }

    ScopedVariable (const ScopedVariable&) = delete;
    ScopedVariable& operator= (const ScopedVariable&) = delete;

private:
    void apply (const std::optional<std::string>& value)
    {
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    /* Kept as a pointer, not copied: the text must outlive this object. */
    const char* name;
    std::optional<std::string> saved;
};
