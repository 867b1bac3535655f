/*
 * Stateless rules for the timing, glow and repaint area of a frame. glowRetention turns a time
 * step into the factor that easeGlow applies to the distance left to glowTarget's value.
 */
#include "ui/stage/view/StageFrameRules.h"

#include <algorithm>
#include <cmath>

namespace sennwick::ui
{
double frameStep (double now, double lastFrameTime) noexcept
{
    if (lastFrameTime < 0.0)
        return 1.0 / 60.0;
    const double dt = now - lastFrameTime;
    if (! (dt > 0.0)) // backwards, or a clock that is not a number
        return 0.0;
    return std::min (dt, 0.1);
}

float glowTarget (const stage::Source& source) noexcept
{
    if (source.bypassed || ! std::isfinite (source.level))
        return 0.0f;
    // -30 dB gives (-30 + 50) / 40 = 0.5.
    return std::clamp ((source.level + 50.0f) / 40.0f, 0.0f, 1.0f);
}

float glowRetention (double dt) noexcept
{
    // Exponential in dt, so two short frames fade as much as one frame of their combined length;
    // 1/60 s keeps about 0.69.
    return std::exp (-(float) dt / 0.045f);
}

float easeGlow (float glow, float target, float retention) noexcept
{
    glow += (target - glow) * (1.0f - retention);
    // Easing alone only creeps closer; the snap lets the glow come to rest exactly on its target.
    if (std::abs (target - glow) < 0.0001f)
        glow = target;
    return glow;
}

juce::Rectangle<int> componentRepaintArea (juce::Rectangle<int> pictureArea, float pictureScale,
                                           int componentWidth, int componentHeight) noexcept
{
    const double s = pictureScale > 0.0f ? (double) pictureScale : 1.0;
    const double x = pictureArea.getX() / s, y = pictureArea.getY() / s;
    const double w = pictureArea.getWidth() / s, h = pictureArea.getHeight() / s;
    // At scale 2, x 101 and width 10 span 50.5 to 55.5, which becomes 49 to 57 with the margin.
    const int left = std::max (0, (int) std::floor (x) - 1);
    const int top = std::max (0, (int) std::floor (y) - 1);
    const int right = std::min (componentWidth, (int) std::ceil (x + w) + 1);
    const int bottom = std::min (componentHeight, (int) std::ceil (y + h) + 1);
    if (right <= left || bottom <= top)
        return {};
    return { left, top, right - left, bottom - top };
}

float heldPictureOpacity (double secondsSinceSwap) noexcept
{
    const double t = std::clamp (secondsSinceSwap * 4.0, 0.0, 1.0);
    // The factor 4 above is one over heldPictureSeconds, so the two must change together. Halfway,
    // at 0.125 s, the opacity is 0.5.
    return (float) (1.0 - (3.0 - 2.0 * t) * t * t);
}
} // namespace sennwick::ui
