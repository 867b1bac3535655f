/*
 * Converts between world positions, plate pixels and positions on the target. A camera's JSON
 * becomes a plain spec, isUsableCamera judges whether that spec can project, and
 * StageCamera::build combines it with the plate and target sizes. The projecting methods go
 * through cameraSpace, while groundPoint runs the same chain backwards along a viewing ray. build
 * settles validity once, and an invalid camera makes all of them return false.
 */
#include "ui/stage/art/StageCamera.h"

#include "ui/stage/art/StageAssetFiles.h"

#include <cmath>

namespace sennwick::ui
{
namespace
{
    using Matrix3 = std::array<std::array<double, 3>, 3>;

    double determinant (const Matrix3& m) noexcept
    {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
             - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
             + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }

    // Takes the upper left 3 x 3 part of the matrix; build reads the translation from the fourth
    // column.
    Matrix3 rotationOf (const StageCameraSpec& spec) noexcept
    {
        Matrix3 r {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[(size_t) i][(size_t) j] = spec.worldToCamera[(size_t) i][(size_t) j];
        return r;
    }

    /** Inverse by cofactors over the determinant; the caller has checked the determinant. */
    Matrix3 inverseOf (const Matrix3& m, double det) noexcept
    {
        // Cofactors land transposed: inv[0][1] comes from the minor of m[1][0]. A full inverse,
        // unlike a plain transpose, also holds for a matrix that carries scale.
        Matrix3 inv {};
        inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
        inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
        inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
        inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
        inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
        inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
        inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
        inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
        inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
        return inv;
    }

    std::array<double, 3> times (const Matrix3& m, const std::array<double, 3>& v) noexcept
    {
        return { m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
                 m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                 m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2] };
    }

    // A rotation read from a file: a determinant this small cannot come from a real camera,
    // and inverting it would only amplify rounding into the picture.
    constexpr double smallestDeterminant = 1e-12;
} // namespace

// Missing numbers become 0 and an unknown sensor_fit becomes automatic. Nothing is refused here;
// isUsableCamera does that afterwards.
StageCameraSpec readStageCamera (const juce::var& camera)
{
    StageCameraSpec spec;
    spec.ortho = camera["type"].toString() == "ORTHO";
    const auto fit = camera["sensor_fit"].toString();
    spec.sensorFit = fit == "HORIZONTAL" ? StageCameraSpec::horizontalFit
                   : fit == "VERTICAL"   ? StageCameraSpec::verticalFit
                                         : StageCameraSpec::automaticFit;
    spec.lensMm = stageNumber (camera, "lens_mm");
    spec.sensorWidthMm = stageNumber (camera, "sensor_width_mm");
    spec.sensorHeightMm = stageNumber (camera, "sensor_height_mm");
    spec.shiftX = stageNumber (camera, "shift_x");
    spec.shiftY = stageNumber (camera, "shift_y");
    spec.orthoScale = stageNumber (camera, "ortho_scale");
    spec.clipStart = stageNumber (camera, "clip_start");

    // Square pixels unless the file gives a proper pair. A pair with a zero or negative value is
    // kept, and isUsableCamera then refuses it.
    spec.pixelAspectX = spec.pixelAspectY = 1.0;
    if (const auto aspect = stagePair (camera["pixel_aspect"]))
    {
        spec.pixelAspectX = (*aspect)[0];
        spec.pixelAspectY = (*aspect)[1];
    }

    // Starts from zeros, so an absent matrix or a missing rotation row leaves a determinant of 0
    // and an unusable camera. Rows and columns beyond four are ignored.
    spec.worldToCamera = {};
    if (const auto* rows = camera["world_to_camera"].getArray())
        for (int i = 0; i < juce::jmin (4, rows->size()); ++i)
            if (const auto* row = (*rows)[i].getArray())
                for (int j = 0; j < juce::jmin (4, row->size()); ++j)
                    // Kept as read: a matrix that is not finite makes the camera unusable
                    // (isUsableCamera) rather than quietly becoming another matrix.
                    spec.worldToCamera[(size_t) i][(size_t) j] = (double) (*row)[j];

    return spec;
}

bool isUsableCamera (const StageCameraSpec& spec)
{
    for (const auto& row : spec.worldToCamera)
        for (const auto value : row)
            if (! std::isfinite (value))
                return false;

    // The negated comparison further down, like others in this file, is written so that NaN fails
    // it too.
    const auto det = determinant (rotationOf (spec));
    if (! std::isfinite (det) || std::abs (det) < smallestDeterminant)
        return false;

    // The sizes the focal scales divide by.
    if (! (spec.pixelAspectX > 0.0 && spec.pixelAspectY > 0.0))
        return false;
    // An orthographic camera never uses lens or sensor, so those may be missing.
    if (spec.ortho)
        return spec.orthoScale != 0.0 && std::isfinite (spec.orthoScale);

    // Must pick the same sensor side as build does. Automatic fit uses the width even for a tall
    // plate. A lens of 0 passes here but gives fx = 0, which build rejects.
    const auto sensor = spec.sensorFit == StageCameraSpec::verticalFit ? spec.sensorHeightMm : spec.sensorWidthMm;
    return sensor != 0.0 && std::isfinite (sensor) && std::isfinite (spec.lensMm);
}

StageCamera StageCamera::build (const StageCameraSpec& spec, int plateWidth, int plateHeight, int targetWidth,
                                int targetHeight, float displayScale)
{
    StageCamera c;
    const double W = plateWidth, H = plateHeight, s = displayScale;
    // Vertical sizes are multiplied by this ratio to express them in horizontal pixels, and
    // divided by it to go back.
    const double aspect = spec.pixelAspectY / spec.pixelAspectX;

    const bool horizontal = spec.sensorFit == StageCameraSpec::horizontalFit
                         || (spec.sensorFit == StageCameraSpec::automaticFit
                             && W * spec.pixelAspectX >= H * spec.pixelAspectY);
    // The plate length that the sensor spans, in horizontal pixels. For a 1920 x 1080 plate with
    // square pixels, automatic fit, a 50 mm lens and a 36 mm sensor, v is 1920 and fx is 1920 * 50
    // / 36, about 2667.
    const double v = horizontal ? W : H * aspect;

    if (spec.ortho)
        c.fx = v / spec.orthoScale;
    else
        c.fx = v * spec.lensMm / (spec.sensorFit == StageCameraSpec::verticalFit ? spec.sensorHeightMm : spec.sensorWidthMm);
    c.fy = c.fx / aspect;
    // The shifts are fractions of v. The signs differ because plate y grows downwards: with v =
    // 1920 and W = 1920, a shiftX of 0.1 moves cx from 960 to 768.
    c.cx = W / 2.0 - v * spec.shiftX;
    c.cy = H / 2.0 + v * spec.shiftY / aspect;

    c.rotation = rotationOf (spec);
    for (int i = 0; i < 3; ++i)
        c.translation[(size_t) i] = spec.worldToCamera[(size_t) i][3];

    const auto det = determinant (c.rotation);
    const bool invertible = std::isfinite (det) && std::abs (det) >= smallestDeterminant;
    if (invertible)
    {
        c.inverseRotation = inverseOf (c.rotation, det);
        // The camera sits where rotation * p + translation is zero, so p is the negated inverse
        // rotation applied to the translation.
        const auto p = times (c.inverseRotation, c.translation);
        c.position = { -p[0], -p[1], -p[2] };
    }

    if (W > 0.0 && H > 0.0 && s > 0.0)
    {
        // The larger ratio makes the plate cover the target, with the excess cropped equally on
        // both sides. A 3840 x 2160 plate on a 1920 x 1200 target gives k = 0.556 and an x offset
        // of about -107.
        const double k = std::max (targetWidth / W, targetHeight / H);
        // When one plate pixel is within 0.4 % of one device pixel, the scale becomes exactly 1 /
        // s and the offsets whole device pixels, so plate pixels land on device pixels without
        // resampling. A 1921 x 1080 plate on a 1920 x 1080 target at scale 1 gets an x offset of
        // -1 instead of -0.5.
        if (std::abs (k * s - 1.0) < 0.004)
        {
            c.snapped = true;
            c.plateScale = 1.0 / s;
            c.plateOffsetX = std::round (0.5 * s * (targetWidth - W / s)) / s;
            c.plateOffsetY = std::round (0.5 * s * (targetHeight - H / s)) / s;
        }
        else
        {
            c.plateScale = k;
            c.plateOffsetX = (targetWidth - k * W) / 2.0;
            c.plateOffsetY = (targetHeight - k * H) / 2.0;
        }
    }

    c.displayScale = displayScale;
    c.plateWidth = plateWidth;
    c.plateHeight = plateHeight;
    c.ortho = spec.ortho;
    c.clipStart = spec.clipStart;

    // A camera that cannot project (singular, zero sizes, nothing to cover) projects nothing,
    // so no infinite or undefined value reaches a pixel index.
    c.valid = invertible && isUsableCamera (spec) && W > 0.0 && H > 0.0 && s > 0.0 && c.plateScale > 0.0
           && std::isfinite (c.fx) && std::isfinite (c.fy) && c.fx != 0.0 && c.fy != 0.0 && std::isfinite (c.cx)
           && std::isfinite (c.cy) && std::isfinite (c.plateScale) && std::isfinite (c.plateOffsetX)
           && std::isfinite (c.plateOffsetY);
    return c;
}

// Gives offsets from the principal point in plate pixels, with y still pointing up; callers add cx
// and subtract from cy.
bool StageCamera::cameraSpace (const double world[3], double& px, double& py, double& depth) const noexcept
{
    const auto& r = rotation;
    const double xc = r[0][0] * world[0] + r[0][1] * world[1] + r[0][2] * world[2] + translation[0];
    const double yc = r[1][0] * world[0] + r[1][1] * world[1] + r[1][2] * world[2] + translation[1];
    // The camera looks along its negative z axis, so the sign is turned to make depth positive in
    // front. It is set before any refusal, which lets project report the depth of a point it
    // rejects.
    depth = -(r[2][0] * world[0] + r[2][1] * world[1] + r[2][2] * world[2] + translation[2]);

    if (! valid)
        return false;

    if (ortho)
    {
        px = xc * fx;
        py = yc * fy;
    }
    else
    {
        // The second test protects the division when clipStart is zero or negative. The
        // orthographic branch has no division and no near limit.
        if (! (depth >= clipStart) || depth <= 0.0)
            return false;
        px = fx * xc / depth;
        py = fy * yc / depth;
    }
    return std::isfinite (px) && std::isfinite (py);
}

// plate is left untouched on failure, but depth, when asked for, is written either way.
bool StageCamera::project (const double world[3], double plate[2], double* depth) const noexcept
{
    double px = 0.0, py = 0.0, d = 0.0;
    const bool ok = cameraSpace (world, px, py, d);
    if (depth != nullptr)
        *depth = d;
    if (! ok)
        return false;

    plate[0] = px + cx;
    plate[1] = cy - py;
    return true;
}

bool StageCamera::projectToPixels (const double world[3], float target[2]) const noexcept
{
    double px = 0.0, py = 0.0, d = 0.0;
    if (! cameraSpace (world, px, py, d))
        return false;

    // Plate pixels become logical units through plateScale and the offset, then device pixels
    // through displayScale. With a scale of 0.5, no offset and a display scale of 2, plate x 100
    // stays 100.
    const double x = (plateScale * (px + cx) + plateOffsetX) * displayScale;
    const double y = (plateScale * (cy - py) + plateOffsetY) * displayScale;
    // Beyond what a float pixel index can mean: treat as not projected.
    if (! (std::abs (x) < 1e9 && std::abs (y) < 1e9))
        return false;

    target[0] = (float) x;
    target[1] = (float) y;
    return true;
}

// Takes x and y in logical units, before displayScale; a result of projectToPixels must be divided
// by displayScale first.
bool StageCamera::groundPoint (double x, double y, double height, double& worldX, double& worldY) const noexcept
{
    if (! valid)
        return false;

    // Undoes the plate placement, the principal point and the focal scale in that order, giving
    // camera-plane coordinates at depth 1, or world-sized offsets for an orthographic camera.
    const double u = ((x - plateOffsetX) / plateScale - cx) / fx;
    const double w = (cy - (y - plateOffsetY) / plateScale) / fy;

    // Perspective rays all start at the camera and fan out through (u, w, -1). Orthographic rays
    // share one direction, so the start point moves instead.
    std::array<double, 3> start = position;
    std::array<double, 3> direction {};
    if (ortho)
    {
        const auto offset = times (inverseRotation, { u, w, 0.0 });
        for (size_t i = 0; i < 3; ++i)
            start[i] += offset[i];
        direction = times (inverseRotation, { 0.0, 0.0, -1.0 });
    }
    else
    {
        direction = times (inverseRotation, { u, w, -1.0 });
    }

    // A ray this close to level never meets the horizontal plane at a usable distance.
    if (! (std::abs (direction[2]) >= 1e-12))
        return false;

    // From a start at z = 3 with a direction z of -0.5, the plane at height 1 is met at t = 4. A t
    // of zero or less lies behind the start.
    const double t = (height - start[2]) / direction[2];
    if (! (t > 0.0))
        return false;

    // Both outputs are written before the final check, so the caller must not use them when the
    // result is false.
    worldX = start[0] + t * direction[0];
    worldY = start[1] + t * direction[1];
    return std::isfinite (worldX) && std::isfinite (worldY);
}
} // namespace sennwick::ui
