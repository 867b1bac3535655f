#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace sennwick::ui
{
/** One view's camera as the room folder's cameras.json gives it. The defaults are those of a
    view without a camera: its all-zero matrix projects nothing. */
struct StageCameraSpec
{
    enum SensorFit : int
    {
        automaticFit = 0,
        horizontalFit = 1,
        verticalFit = 2
    };

    bool ortho = false;
    int sensorFit = automaticFit;
    double lensMm = 50.0;
    double sensorWidthMm = 36.0;
    double sensorHeightMm = 24.0;
    double shiftX = 0.0;
    double shiftY = 0.0;
    double orthoScale = 1.0;
    double pixelAspectX = 1.0;
    double pixelAspectY = 1.0;
    double clipStart = 0.1;
    /** World to camera space, row-major ([row][column]); camera x right, y up, looking along -z. */
    std::array<std::array<double, 4>, 4> worldToCamera {};
};

/** Reads a camera object (every number as a double, a missing or non-finite one as 0; pixel
    aspect 1, 1 unless given as exactly two finite numbers). The matrix is kept as read, so
    that one with a non-finite entry fails isUsableCamera. */
StageCameraSpec readStageCamera (const juce::var& cameraObject);

/** True when the camera can project anything: its rotation is finite and invertible and its
    other numbers are finite. A camera that fails this is treated as no camera. */
bool isUsableCamera (const StageCameraSpec& spec);

/** The projection of one camera for one plate and one target picture: world metres (z up) to
    plate pixels, plate pixels to target pixels, and back to a horizontal world plane. A plain
    value; any thread may use a copy. */
struct StageCamera
{
    int plateWidth = 0;
    int plateHeight = 0;
    bool ortho = false;
    double clipStart = 0.1;
    double fx = 1.0;
    double fy = 1.0;
    double cx = 0.0;
    double cy = 0.0;
    std::array<std::array<double, 3>, 3> rotation {};
    std::array<double, 3> translation {};
    std::array<std::array<double, 3>, 3> inverseRotation {};
    std::array<double, 3> position {};
    /** Target pixels per plate pixel (before the display scale). */
    double plateScale = 1.0;
    /** Where the plate's top-left corner lies in the target, in target pixels. */
    double plateOffsetX = 0.0;
    double plateOffsetY = 0.0;
    /** One plate pixel is exactly one device pixel. */
    bool snapped = false;
    /** Device pixels per target pixel. */
    float displayScale = 1.0f;
    /** False for a camera never built, or built from a spec that cannot project (singular or
        non-finite numbers, a zero size): then every projection fails. */
    bool valid = false;

    /** Builds the projection of spec for a plate of the declared size, covering a target of
        targetWidth x targetHeight logical pixels shown at displayScale device pixels each. */
    static StageCamera build (const StageCameraSpec& spec, int plateWidth, int plateHeight,
                              int targetWidth, int targetHeight, float displayScale);

    /** World point to plate pixels. depth (when given) receives the depth in front of the
        camera also when the point does not project. Fails behind the near clip of a
        perspective camera, and for any result that is not finite. */
    bool project (const double world[3], double plate[2], double* depth = nullptr) const noexcept;

    /** World point to target device pixels (divide by displayScale for component pixels). */
    bool projectToPixels (const double world[3], float target[2]) const noexcept;

    /** The world x, y at height h below the target point (x, y) in logical pixels; fails when
        the ray runs parallel to the plane or meets it behind its start. */
    bool groundPoint (double x, double y, double height, double& worldX, double& worldY) const noexcept;

private:
    bool cameraSpace (const double world[3], double& px, double& py, double& depth) const noexcept;
};
} // namespace sennwick::ui
