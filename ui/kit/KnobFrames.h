#pragma once

#include "ui/kit/CachedArt.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Knob filmstrip frames, served resized from a small most-recently-used list in the art
// cache. Message thread only.
namespace sennwick::ui::art
{
inline constexpr const char* kKnobBodyStrip = "knob_secondary";
inline constexpr const char* kKnobLensStrip = "knob_secondary_lens";
inline constexpr const char* kKnobLensIdleStrip = "knob_secondary_lensidle";

/** "_x36.png" above tier 2.5, else "_x2.png". */
juce::String knobSuffix (float tier);

/** One entry per art tier whose first body frame is embedded, in tier order. */
std::vector<KnobTier> buildKnobTiers();

/** The tier for a display scale ({1.0, unavailable} when no tier is embedded). */
const KnobTier& knobTier (float scale);

/** Frame 0..60 (clamped) of a strip, resized to size x size; null when the tier is not
    available, size <= 0 or the frame is missing. */
juce::Image knobFrame (const KnobTier& tier, const juce::String& strip, int frame, int size);
} // namespace sennwick::ui::art
