#pragma once

#include <juce_core/juce_core.h>

namespace orvane::updates
{
/** True when version latest is newer than version running. Both are split at "." into parts
    (an empty part counts, a missing one is "0"); parts made only of digits compare by value
    at any length, any other parts by character code; the first part that differs decides. */
bool isNewerVersion (const juce::String& latest, const juce::String& running);
} // namespace orvane::updates
