/*
 * Goes through HSB and back, altering only the saturation.
 */
#include "ui/stage/view/SourceColour.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace sennwick::ui
{
std::uint32_t boostedSourceColour (std::uint32_t argb) noexcept
{
    const juce::Colour c (argb);
    float h = 0.0f, s = 0.0f, b = 0.0f;
    c.getHSB (h, s, b);
    // 0.3 becomes 0.51, 0.6 becomes 0.8, 0.9 stays as it is, and a grey stays at 0.
    const float boosted = std::min (1.7f * s, std::max (0.8f, s));
    return juce::Colour::fromHSV (h, boosted, b, c.getAlpha()).getARGB();
}
} // namespace sennwick::ui
