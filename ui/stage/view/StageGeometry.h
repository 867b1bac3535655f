#pragma once
#include "engine/EngineReadout.h"
#include "ui/stage/art/StageAssets.h"
#include "ui/stage/art/StageCamera.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace sennwick::ui
{
/** Room points on screen: the current picture's camera and scale, and the art's heights. */
struct StageGeometry
{
    const StageCamera* camera = nullptr;
    float pictureScale = 1.0f;      ///< device pixels per component pixel
    const StageAssets* assets = nullptr;
    int viewKind = STAGE;

    /** The height of the surface the sources stand on (0 without art). */
    double surfaceZ() const noexcept;

    /** Where a source's upright ends: the view's contact height above the surface when the art
        gives one, else the engine's source height. */
    double upperHeight (const engine::EngineReadout& readout) const noexcept;

    /** A room point in component pixels; nothing when it does not project. */
    std::optional<juce::Point<float>> toComponent (double x, double y, double height) const noexcept;

    /** A source's floor point and upper point in component pixels; nothing unless both
        project. */
    std::optional<juce::Line<float>> upright (const engine::EngineReadout& readout) const noexcept;
};
} // namespace sennwick::ui
