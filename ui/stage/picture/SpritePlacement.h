#pragma once

#include "ui/stage/art/StageCamera.h"
#include "ui/stage/art/StageSprite.h"
#include "ui/stage/picture/PictureGrid.h"
#include "ui/stage/picture/RenderSource.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

namespace sennwick::ui
{
/** What placing a sprite reads of the renderer: the camera, the view, the floor and the
    contact data of the view's body sprite. */
struct PlacementContext
{
    const StageCamera& camera;
    bool isStage = true;
    float contactHeight = 0.0f;
    std::array<float, 2> contactOffset {};
    double surfaceZ = 0.0;
    PictureGrid grid;
};

/** A sprite placed in the picture: sprite pixels to picture pixels, and the picture rectangle
    that holds the drawn sprite (grown by one pixel, clipped to the picture). */
struct PlacedSprite
{
    juce::AffineTransform transform;
    juce::Rectangle<int> rect;
};

/** A sprite without an image or a scale is never placed or drawn. */
bool isMissing (const StageSprite& sprite) noexcept;

/** Stands a sprite on world point p with its top at world height top (three-point map in the
    STAGE view when the sprite has a top anchor, a uniform scale otherwise). Fails behind the
    near clip, for points that are not finite and for maps that cannot be drawn. */
std::optional<juce::AffineTransform> placeSprite (const PlacementContext& context, const StageSprite& sprite,
                                                  const std::array<double, 3>& p, double top);

/** Lays a round sprite flat on the horizontal plane through p, as a world circle of radius r. */
std::optional<juce::AffineTransform> placeFlat (const PlacementContext& context, const StageSprite& sprite,
                                                const std::array<double, 3>& p, double radius);

/** Places a source's body or emit sprite on the floor (standing on its contact row in STAGE). */
std::optional<PlacedSprite> placeSource (const PlacementContext& context, const StageSprite& sprite,
                                         const RenderSource& source);

/** Places the listener's sprite at listener (x, y on the floor; its height is the top's). */
std::optional<PlacedSprite> placeListener (const PlacementContext& context, const StageSprite& sprite,
                                           const std::array<double, 3>& listener);

/** The map taking three source points to three target points; none when either triple lies on
    one line or the result is not finite. */
std::optional<juce::AffineTransform> mapThreePoints (const std::array<std::array<double, 2>, 3>& from,
                                                     const std::array<std::array<double, 2>, 3>& to);
} // namespace sennwick::ui
