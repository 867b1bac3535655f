#pragma once
#include <juce_core/juce_core.h>

namespace sennwick::stage
{
/** True for a letter of any script (Unicode categories L*) or a decimal digit (Nd), whatever
    the process's locale. Safe on any thread. */
bool isLetterOrDigit (juce::juce_wchar c) noexcept;
} // namespace sennwick::stage
