#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sennwick::tools
{
/** The three knob filmstrips: the body (with alpha) and two opaque light maps of its lens. */
enum class KnobStrip
{
    body,
    lens,
    lensIdle
};

/** The strip's file-name stem ("knob_secondary", "knob_secondary_lens", "knob_secondary_lensidle"). */
const char* knobStripName (KnobStrip strip);

/** Renders frame 0..60 of a strip as a square image of the given pixel size. Frame 0 points to
    the lower left (-135 degrees), frame 60 to the lower right (+135 degrees). */
juce::Image renderKnobFrame (KnobStrip strip, int frame, int pixels);
} // namespace sennwick::tools
