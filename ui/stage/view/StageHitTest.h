#pragma once
#include "ui/stage/art/StageLook.h"
#include "ui/stage/view/SourceViewList.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace sennwick::ui
{
/** The hit results of the stage view's hit test besides a source index. */
inline constexpr int hitNothing = -1;
inline constexpr int hitListener = -2;

/** A source's width factor: its width / 100 for a stereo input, 0 for a mono one. */
float widthFactorOf (const stage::Source& source) noexcept;

/** The source whose floor footprint (the look's pool radius) holds the ground point, the
    nearest winning (the first of equals); hitNothing when none does. */
int nearestFootprint (const std::vector<SourceView>& views, double groundX, double groundY,
                      const StageLook& look) noexcept;

/** A source drawn upright in the picture: its floor point and its upper point in component
    pixels; empty when either does not project. */
using UprightSegment = std::optional<juce::Line<float>>;

/** The source whose upright segment passes within 10 pixels of the point, the nearest
    winning (the first of equals); hitNothing when none does. */
int nearestUpright (const std::vector<UprightSegment>& segments, juce::Point<float> point) noexcept;
} // namespace sennwick::ui
