/*
 * Maps room points to component pixels through the current picture's camera. upright() projects
 * one source position at two heights, the surface and the upper height, and gives no line if
 * either end fails. Camera and assets are plain pointers that may be null: without a camera
 * nothing projects, without assets the heights fall back.
 */
#include "ui/stage/view/StageGeometry.h"

#include <cmath>

namespace sennwick::ui
{
double StageGeometry::surfaceZ() const noexcept
{
    return assets != nullptr ? assets->surfaceZ : 0.0;
}

double StageGeometry::upperHeight (const engine::EngineReadout& readout) const noexcept
{
    if (assets != nullptr && viewKind >= 0 && viewKind < stageViewCount)
    {
        const float contact = assets->views[(size_t) viewKind].contactHeight;
        // The contact height is measured from the surface, so surfaceZ is added; the engine's
        // height below is used as it stands. Zero or less counts as no contact height.
        if (contact > 0.0f)
            return contact + assets->surfaceZ;
    }
    return readout.sourcePosition.z;
}

std::optional<juce::Point<float>> StageGeometry::toComponent (double x, double y, double height) const noexcept
{
    if (camera == nullptr)
        return std::nullopt;
    const double world[3] { x, y, height };
    float target[2] {};
    if (! camera->projectToPixels (world, target))
        return std::nullopt;
    // The camera's pixels are divided by the scale; a scale that is not above zero counts as 1,
    // which avoids dividing by zero.
    const float s = pictureScale > 0.0f ? pictureScale : 1.0f;
    const juce::Point<float> p (target[0] / s, target[1] / s);
    // Far outside any screen: treated as not projected, so no path or bound is built from it.
    constexpr float limit = 1.0e6f;
    if (! std::isfinite (p.x) || ! std::isfinite (p.y) || std::abs (p.x) > limit || std::abs (p.y) > limit)
        return std::nullopt;
    return p;
}

std::optional<juce::Line<float>> StageGeometry::upright (const engine::EngineReadout& readout) const noexcept
{
    const auto& p = readout.sourcePosition;
    const auto floor = toComponent (p.x, p.y, surfaceZ());
    const auto top = toComponent (p.x, p.y, upperHeight (readout));
    if (! floor || ! top)
        return std::nullopt;
    return juce::Line<float> (*floor, *top);
}
} // namespace sennwick::ui
