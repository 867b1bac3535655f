#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace orvane::updates
{
/** The last known answer of the update service, as kept in the settings file. */
struct UpdateState
{
    juce::String productId;
    juce::String runningVersion;
    juce::String latest;    ///< newest version the service names
    juce::String page;      ///< product page (https only)
    juce::String download;  ///< download address for this platform (https only)
    std::int64_t checkedAt = 0; ///< wall-clock ms since 1970 of the last good reply; 0: never
};
} // namespace orvane::updates
