/*
 * Works out where sprites land in the picture. World points go through the camera to pixels, an
 * affine map is solved that carries the sprite's anchors onto them, and the clipped footprint of
 * that map becomes the sprite's rectangle. Failure travels as an empty optional: a point that does
 * not project, a map that collapses or a footprint outside the picture ends the placement.
 * Standing sprites and flat pools differ in the points they pair up but share the three-point
 * solver.
 */
#include "ui/stage/picture/SpritePlacement.h"

#include "ui/stage/picture/TransformedSampler.h"

#include <cmath>

namespace sennwick::ui
{
namespace
{
bool finite (const std::array<double, 3>& p)
{
    return std::isfinite (p[0]) && std::isfinite (p[1]) && std::isfinite (p[2]);
}

// The result is tested as well as the input, since a finite world point can still give a pixel
// position that is not finite.
std::optional<std::array<double, 2>> toPixels (const StageCamera& camera, const std::array<double, 3>& p)
{
    if (! finite (p))
        return std::nullopt;
    float target[2] {};
    if (! camera.projectToPixels (p.data(), target) || ! std::isfinite (target[0]) || ! std::isfinite (target[1]))
        return std::nullopt;
    return std::array<double, 2> { target[0], target[1] };
}

// A transform that draws: finite, and not collapsing the sprite onto a line or a point.
std::optional<juce::AffineTransform> drawable (const juce::AffineTransform& t)
{
    // The determinant is the factor by which the map scales area, so a uniform scale passes the
    // limit below when it is larger than about 0.00003.
    const double det = (double) t.mat00 * t.mat11 - (double) t.mat01 * t.mat10;
    const bool ok = std::isfinite (t.mat00) && std::isfinite (t.mat01) && std::isfinite (t.mat02)
                 && std::isfinite (t.mat10) && std::isfinite (t.mat11) && std::isfinite (t.mat12)
                 && std::isfinite (det) && std::abs (det) > 1.0e-9;
    return ok ? std::optional (t) : std::nullopt;
}

// Cross product of the two edges leaving the first point; its sign depends on the order of the
// points. (0,0), (4,0), (0,3) gives 12.
double twiceArea (const std::array<std::array<double, 2>, 3>& p)
{
    return (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
}

double extent (const std::array<std::array<double, 2>, 3>& p)
{
    double e = 0.0;
    for (int i = 1; i < 3; ++i)
        e = std::max ({ e, std::abs (p[(size_t) i][0] - p[0][0]), std::abs (p[(size_t) i][1] - p[0][1]) });
    return e;
}

bool degenerate (const std::array<std::array<double, 2>, 3>& p)
{
    const double e = extent (p);
    // The limit grows with the square of the extent, so the verdict depends on the shape of the
    // triangle and not its size: at extent 100, twice the area must exceed 0.00001. The negated
    // comparison also refuses NaN.
    return ! (e > 0.0) || ! std::isfinite (e) || std::abs (twiceArea (p)) <= 1.0e-9 * e * e;
}

// Takes the optional as it comes from the placing functions, so their failures need no test of
// their own in the callers.
std::optional<PlacedSprite> withRect (const PictureGrid& grid, const StageSprite& sprite,
                                      std::optional<juce::AffineTransform> transform)
{
    if (! transform)
        return std::nullopt;
    const auto rect = clippedFootprint (sprite.image, *transform, { 0, 0, grid.pixelW, grid.pixelH });
    if (rect.getWidth() <= 0 || rect.getHeight() <= 0)
        return std::nullopt;
    return PlacedSprite { *transform, rect };
}
} // namespace

bool isMissing (const StageSprite& sprite) noexcept
{
    // Negated so that a NaN scale counts as missing too.
    return ! sprite.image.isValid() || ! (sprite.pixelsPerMetre > 0.0f);
}

std::optional<juce::AffineTransform> mapThreePoints (const std::array<std::array<double, 2>, 3>& from,
                                                     const std::array<std::array<double, 2>, 3>& to)
{
    if (degenerate (from) || degenerate (to))
        return std::nullopt;
    // Solve for the map taking the edge vectors of from onto those of to.
    const double ax = from[1][0] - from[0][0], ay = from[1][1] - from[0][1];
    const double bx = from[2][0] - from[0][0], by = from[2][1] - from[0][1];
    const double det = ax * by - bx * ay;
    const double cx = to[1][0] - to[0][0], cy = to[1][1] - to[0][1];
    const double dx = to[2][0] - to[0][0], dy = to[2][1] - to[0][1];
    // Cramer's rule on the two edge vectors. det is twice the signed area of from, which the
    // degenerate test has already kept away from zero. Mapping (0,0), (2,0), (0,2) to (10,10),
    // (16,10), (10,16) gives det 4, scales of 3 and no shear.
    const double m00 = (cx * by - dx * ay) / det, m01 = (dx * ax - cx * bx) / det;
    const double m10 = (cy * by - dy * ay) / det, m11 = (dy * ax - cy * bx) / det;
    // The translation is whatever is left over to bring the first point of from onto the first
    // point of to.
    const double m02 = to[0][0] - m00 * from[0][0] - m01 * from[0][1];
    const double m12 = to[0][1] - m10 * from[0][0] - m11 * from[0][1];
    return drawable ({ (float) m00, (float) m01, (float) m02, (float) m10, (float) m11, (float) m12 });
}

std::optional<juce::AffineTransform> placeSprite (const PlacementContext& context, const StageSprite& sprite,
                                                  const std::array<double, 3>& p, double top)
{
    const auto& camera = context.camera;
    const auto at = toPixels (camera, p);
    if (! at || ! std::isfinite (top))
        return std::nullopt;

    // k becomes the number of picture pixels that one metre spans at p; with perspective it
    // shrinks as depth grows.
    double k = camera.fx;
    if (! camera.ortho)
    {
        double plate[2] {}, depth = 0.0;
        camera.project (p.data(), plate, &depth);
        // A k of 0 makes the target points coincide, or the uniform scale vanish, so both branches
        // below then return no transform.
        k = depth > 0.0 ? camera.fx / depth : 0.0;
    }
    k *= camera.plateScale * (double) camera.displayScale;
    const auto [px, py] = *at;
    const double ax = sprite.anchor[0], ay = sprite.anchor[1];

    // Width follows the scale at the foot, while height and lean follow the projected top. If the
    // top does not project, the uniform scale is used instead; if it does but the map fails, there
    // is no second attempt.
    if (context.isStage && sprite.hasTop)
        if (const auto topAt = toPixels (camera, { p[0], p[1], top }))
            return mapThreePoints ({ { { ax, ay }, { ax + sprite.pixelsPerMetre, ay }, { sprite.anchorTop[0], sprite.anchorTop[1] } } },
                                   { { { px, py }, { px + k, py }, *topAt } });

    // With k 120 and 60 sprite pixels per metre, s is 2; an anchor at x 50 that must land on 300
    // then needs a translation of 200.
    const double s = k / sprite.pixelsPerMetre;
    return drawable ({ (float) s, 0.0f, (float) (px - s * ax), 0.0f, (float) s, (float) (py - s * ay) });
}

std::optional<juce::AffineTransform> placeFlat (const PlacementContext& context, const StageSprite& sprite,
                                                const std::array<double, 3>& p, double r)
{
    const auto centre = toPixels (context.camera, p);
    const auto across = toPixels (context.camera, { p[0] + r, p[1], p[2] });
    const auto along = toPixels (context.camera, { p[0], p[1] + r, p[2] });
    if (! centre || ! across || ! along)
        return std::nullopt;
    const double e = (double) sprite.poolRadius * sprite.pixelsPerMetre;
    const double ax = sprite.anchor[0], ay = sprite.anchor[1];
    // Image rows grow downwards, so the world's +y direction is paired with the sprite point above
    // the anchor. A radius of 0 makes the targets coincide and is refused by the solver.
    return mapThreePoints ({ { { ax, ay }, { ax + e, ay }, { ax, ay - e } } }, { { *centre, *across, *along } });
}

std::optional<PlacedSprite> placeSource (const PlacementContext& context, const StageSprite& sprite,
                                         const RenderSource& source)
{
    if (isMissing (sprite))
        return std::nullopt;
    const double c = context.contactHeight, f = context.surfaceZ;
    const bool onContact = sprite.hasTop && c > 0.0;
    const double top = onContact ? c + f : source.height;
    // On contact the top is fixed first and the foot is measured down from it, so the foot may lie
    // below the floor: contact height 1.2, floor 0.1 and topWorldZ 1.5 give a top at 1.3 and a
    // foot at -0.2.
    const std::array<double, 3> stand { source.x, source.y, onContact ? top - sprite.topWorldZ : f };
    auto transform = placeSprite (context, sprite, stand, top);
    if (! transform)
        return std::nullopt;

    if (context.isStage && onContact)
        if (const auto floor = toPixels (context.camera, { source.x, source.y, f + 0.02 }))
        {
            // Stand the middle of the body's lowest opaque row exactly on the floor point.
            float bx = sprite.anchorTop[0] + context.contactOffset[0], by = sprite.anchorTop[1] + context.contactOffset[1];
            // transformPoint overwrites bx and by with their picture position, which the shift
            // below is measured from. Size and lean stay as placeSprite made them.
            transform->transformPoint (bx, by);
            transform = transform->translated ((float) ((*floor)[0] - bx), (float) ((*floor)[1] - by));
            transform = drawable (*transform);
        }
    return withRect (context.grid, sprite, transform);
}

std::optional<PlacedSprite> placeListener (const PlacementContext& context, const StageSprite& sprite,
                                           const std::array<double, 3>& listener)
{
    if (isMissing (sprite))
        return std::nullopt;
    return withRect (context.grid, sprite,
                     placeSprite (context, sprite, { listener[0], listener[1], context.surfaceZ }, listener[2]));
}
} // namespace sennwick::ui
