#pragma once
#include "core/model/Source.h"

#include <juce_graphics/juce_graphics.h>

namespace sennwick::ui
{
/** The time step of one display frame: 1/60 s before the first frame, then the time since the
    previous one, 0 when the clock went backwards and at most 0.1 s after a pause. */
double frameStep (double now, double lastFrameTime) noexcept;

/** How far a source glows at its level: dark at -50 dB or bypassed, full from -10 dB. */
float glowTarget (const stage::Source& source) noexcept;

/** The share of the remaining distance a glow keeps over one frame of dt seconds. */
float glowRetention (double dt) noexcept;

/** The glow one frame later: eased toward the target, snapped onto it once within 0.0001. */
float easeGlow (float glow, float target, float retention) noexcept;

/** A changed picture rectangle as a component area: divided by the picture's scale, grown
    to whole pixels plus one pixel of margin, clipped to the component. Empty when nothing of it
    lies inside. */
juce::Rectangle<int> componentRepaintArea (juce::Rectangle<int> pictureArea, float pictureScale,
                                           int componentWidth, int componentHeight) noexcept;

/** How long the previous picture stays over a newly built one (seconds). */
inline constexpr double heldPictureSeconds = 0.25;

/** The opacity of the previous picture t seconds after the swap: a smoothstep from 1 to 0. */
float heldPictureOpacity (double secondsSinceSwap) noexcept;
} // namespace sennwick::ui
