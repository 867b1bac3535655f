/*
 * Checks the stage camera from three sides: parsing a JSON object into a StageCameraSpec, turning
 * a spec plus plate and target sizes into a StageCamera, and using that camera to project points
 * or find them again on the ground. Points go from world metres through the world-to-camera matrix
 * to plate pixels, then through the cover fit to device pixels; groundPoint runs the way back from
 * logical pixels. Most tests start from one simple downward view, so that the expected numbers can
 * be worked out by hand. Nothing is shared between tests, and a camera has to come from build
 * before it can project.
 */
#include "ui/stage/art/StageCamera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sennwick::ui;

namespace
{
/** A camera 10 m above the origin looking straight down, axes aligned with the world. */
StageCameraSpec lookingDown (bool ortho)
{
    StageCameraSpec spec;
    spec.ortho = ortho;
    // The camera looks along its own negative z axis, so depth is minus the third row: a point at
    // height z lies at 10 - z, which gives 10 m for the floor and a negative depth above the
    // camera.
    spec.worldToCamera = { { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, -10 }, { 0, 0, 0, 1 } } };
    return spec;
}

juce::var json (const char* text)
{
    return juce::JSON::parse (text);
}
} // namespace

TEST (StageCamera, FocalScalesAndPrincipalPoint)
{
    struct Case
    {
        const char* what;
        bool ortho;
        int fit;
        double orthoScale, lens, sensorW, sensorH, aspectX, aspectY, shiftX, shiftY;
        int W, H;
        double fx, fy, cx, cy;
    };
    // The focal scale is the fitted plate size divided by orthoScale, or multiplied by lens over
    // sensor size: 2000 / 20 = 100 and 3600 * 50 / 36 = 5000. Fit 0 takes the longer plate side, 1
    // the width and 2 the height; only fit 2 divides by the sensor height, 3600 * 48 / 24 = 7200.
    // A shift counts in fitted sizes on both axes and with opposite signs: cx = 1000 - 0.1 * 2000
    // = 800, cy = 500 + 0.2 * 2000 = 900.
    const Case cases[] = {
        { "ortho 2000x1000 at scale 20", true, 0, 20, 0, 0, 0, 1, 1, 0, 0, 2000, 1000, 100, 100, 1000, 500 },
        { "perspective 50 mm on 36 mm at 3600", false, 0, 1, 50, 36, 24, 1, 1, 0, 0, 3600, 2000, 5000, 5000, 1800, 1000 },
        // Taller than wide: the fitted size is H, still over the sensor width.
        { "automatic fit, portrait plate", false, 0, 1, 50, 36, 24, 1, 1, 0, 0, 1000, 3600, 5000, 5000, 500, 1800 },
        { "explicit vertical fit uses the sensor height", false, 2, 1, 48, 36, 24, 1, 1, 0, 0, 1000, 3600, 7200, 7200, 500, 1800 },
        { "explicit horizontal fit on a portrait plate", false, 1, 1, 36, 36, 24, 1, 1, 0, 0, 1000, 3600, 1000, 1000, 500, 1800 },
        { "shift in fitted units", true, 0, 10, 0, 0, 0, 1, 1, 0.1, 0.2, 2000, 1000, 200, 200, 800, 900 },
        { "non-square pixels", true, 0, 10, 0, 0, 0, 1, 2, 0, 0, 2000, 1000, 200, 100, 1000, 500 },
    };

    for (const auto& c : cases)
    {
        auto spec = lookingDown (c.ortho);
        spec.sensorFit = c.fit;
        spec.orthoScale = c.orthoScale;
        spec.lensMm = c.lens;
        spec.sensorWidthMm = c.sensorW;
        spec.sensorHeightMm = c.sensorH;
        spec.pixelAspectX = c.aspectX;
        spec.pixelAspectY = c.aspectY;
        spec.shiftX = c.shiftX;
        spec.shiftY = c.shiftY;
        const auto cam = StageCamera::build (spec, c.W, c.H, c.W, c.H, 1.0f);
        EXPECT_TRUE (cam.valid) << c.what;
        EXPECT_NEAR (cam.fx, c.fx, 1e-9) << c.what;
        EXPECT_NEAR (cam.fy, c.fy, 1e-9) << c.what;
        EXPECT_NEAR (cam.cx, c.cx, 1e-9) << c.what;
        EXPECT_NEAR (cam.cy, c.cy, 1e-9) << c.what;
    }
}

TEST (StageCamera, ProjectsOrthoAtAnyDepthAndPerspectiveOnlyPastTheClip)
{
    auto ortho = lookingDown (true);
    ortho.orthoScale = 20;
    const auto o = StageCamera::build (ortho, 2000, 1000, 2000, 1000, 1.0f);

    double plate[2] {}, depth = 0;
    // The depths here are 10, 0.05 and -10. An orthographic camera ignores them, so one metre to
    // the right stays 2000 / 20 = 100 plate pixels at each height.
    for (const double z : { 0.0, 9.95, 20.0 }) // on the axis, in front of the clip and behind the camera
    {
        const double onAxis[3] { 0, 0, z }, right[3] { 1, 0, z };
        ASSERT_TRUE (o.project (onAxis, plate, &depth));
        EXPECT_DOUBLE_EQ (plate[0], 1000);
        EXPECT_DOUBLE_EQ (plate[1], 500);
        ASSERT_TRUE (o.project (right, plate));
        EXPECT_DOUBLE_EQ (plate[0], 1100);
        EXPECT_DOUBLE_EQ (plate[1], 500);
    }

    auto persp = lookingDown (false);
    persp.lensMm = 50;
    persp.sensorWidthMm = 36;
    persp.clipStart = 0.1;
    const auto p = StageCamera::build (persp, 3600, 2000, 3600, 2000, 1.0f);
    // The heights give depths of 0.05, -2 and 10 against a clip of 0.1, so only the last point
    // projects. Its offsets are divided by depth, 1 / 10 and 0.5 / 10, and the y term is
    // subtracted because plate rows grow downwards while camera y points up.
    const double tooNear[3] { 0, 0, 9.95 }, behind[3] { 0, 0, 12 }, floorPoint[3] { 1, 0.5, 0 };
    EXPECT_FALSE (p.project (tooNear, plate, &depth));
    EXPECT_NEAR (depth, 0.05, 1e-12); // the depth is reported also when the point does not project
    EXPECT_FALSE (p.project (behind, plate));
    ASSERT_TRUE (p.project (floorPoint, plate, &depth));
    EXPECT_NEAR (depth, 10, 1e-12);
    EXPECT_NEAR (plate[0], 1800 + 5000 * 0.1, 1e-9);
    EXPECT_NEAR (plate[1], 1000 - 5000 * 0.05, 1e-9);
}

TEST (StageCamera, CoverFitAndItsSnap)
{
    struct Case
    {
        int W, H, tw, th;
        float scale;
        bool snapped;
        double plateScale, offsetX, offsetY;
    };
    // Cover takes the larger of the two ratios of target to plate, so no edge of the target stays
    // bare, and centres the surplus. For 3840x2160 that is 900 / 2160, which makes the plate 1600
    // wide and its offset (1440 - 1600) / 2 = -80. The first row has 2880 device pixels for 2880
    // plate pixels; plateScale is in logical pixels, hence 0.5 at display scale 2.
    const Case cases[] = {
        { 2880, 1800, 1440, 900, 2.0f, true, 0.5, 0, 0 },
        { 3840, 2160, 1440, 900, 1.0f, false, 900.0 / 2160, -80, 0 },
        // Within 0.004 of one device pixel per plate pixel: snapped to whole device pixels.
        { 1442, 901, 1440, 900, 1.0f, true, 1.0, -1, -1 }, // -0.5 rounds away from zero
        { 1000, 1000, 1440, 900, 1.0f, false, 1.44, 0, -270 },
    };
    for (const auto& c : cases)
    {
        auto spec = lookingDown (true);
        spec.orthoScale = 20;
        const auto cam = StageCamera::build (spec, c.W, c.H, c.tw, c.th, c.scale);
        EXPECT_EQ (cam.snapped, c.snapped) << c.W;
        EXPECT_NEAR (cam.plateScale, c.plateScale, 1e-12) << c.W;
        EXPECT_NEAR (cam.plateOffsetX, c.offsetX, 1e-12) << c.W;
        EXPECT_NEAR (cam.plateOffsetY, c.offsetY, 1e-12) << c.W;
        EXPECT_EQ (cam.plateWidth, c.W);
        EXPECT_EQ (cam.displayScale, c.scale);
    }

    // The plate's corners land on the target's edges (cut equally on both sides).
    auto spec = lookingDown (true);
    // This scale gives 3840 / 38.4 = 100 plate pixels per metre, so the point at (-19.2, 10.8) is
    // exactly plate pixel (0, 0). What remains in the result is the cover offset alone, -80 and 0.
    spec.orthoScale = 38.4;
    const auto cam = StageCamera::build (spec, 3840, 2160, 1440, 900, 1.0f);
    float px[2] {};
    const double leftEdge[3] { -19.2, 10.8, 0 };
    ASSERT_TRUE (cam.projectToPixels (leftEdge, px));
    EXPECT_NEAR (px[0], -80.0f, 1e-3f);
    EXPECT_NEAR (px[1], 0.0f, 1e-3f);
}

TEST (StageCamera, GroundPointInvertsTheProjection)
{
    for (const bool ortho : { true, false })
    {
        auto spec = lookingDown (ortho);
        spec.orthoScale = 20;
        spec.lensMm = 30;
        spec.sensorWidthMm = 36;
        // A tilted view, so the inverse is not a mere scaling.
        const double a = 0.4, c = std::cos (a), s = std::sin (a);
        spec.worldToCamera = { { { 1, 0, 0, 0.3 }, { 0, c, -s, 0.5 }, { 0, s, c, -12 }, { 0, 0, 0, 1 } } };
        const auto cam = StageCamera::build (spec, 1920, 1080, 1440, 900, 2.0f);
        ASSERT_TRUE (cam.valid);

        const double world[3] { 2.5, -1.5, 0.4 };
        float px[2] {};
        ASSERT_TRUE (cam.projectToPixels (world, px));
        double x = 0, y = 0;
        // projectToPixels answers in device pixels while groundPoint takes logical ones, so the
        // display scale of 2 is divided out. The plane height has to be the point's own z, 0.4, or
        // the ray would meet the plane somewhere else. The wide tolerance allows for the pass
        // through float pixels.
        ASSERT_TRUE (cam.groundPoint (px[0] / 2.0, px[1] / 2.0, 0.4, x, y)) << ortho;
        EXPECT_NEAR (x, 2.5, 1e-3) << ortho;
        EXPECT_NEAR (y, -1.5, 1e-3) << ortho;
    }

    // A level camera's ray through the horizon never meets the floor below it.
    auto level = lookingDown (false);
    level.lensMm = 50;
    level.sensorWidthMm = 36;
    // This camera stands 1.5 m above the floor and looks along +y: camera height is z - 1.5 and
    // depth is y. The focal scale is 1000 * 50 / 36, about 1389, so row 400, 150 pixels below the
    // centre, meets the floor about 1.5 * 1389 / 150 = 13.9 m ahead.
    level.worldToCamera = { { { 1, 0, 0, 0 }, { 0, 0, 1, -1.5 }, { 0, -1, 0, 0 }, { 0, 0, 0, 1 } } };
    const auto cam = StageCamera::build (level, 1000, 500, 1000, 500, 1.0f);
    double x = 0, y = 0;
    EXPECT_FALSE (cam.groundPoint (500, 250, 0.0, x, y));  // straight ahead: parallel to the floor
    EXPECT_FALSE (cam.groundPoint (500, 100, 0.0, x, y));  // above the horizon: meets it behind
    EXPECT_TRUE (cam.groundPoint (500, 400, 0.0, x, y));
    EXPECT_GT (y, 0.0);
}

TEST (StageCamera, ReadsCameraObjects)
{
    const auto spec = readStageCamera (json (R"({ "type": "ORTHO", "sensor_fit": "VERTICAL", "lens_mm": 35,
        "sensor_width_mm": "36", "sensor_height_mm": 24, "shift_x": 0.1, "shift_y": -0.2, "ortho_scale": 12,
        "clip_start": 0.5, "pixel_aspect": [1, 2],
        "world_to_camera": [[1,2,3,4,99],[5,6,7,8],[9,10], "junk", [0,0,0,1]] })"));
    EXPECT_TRUE (spec.ortho);
    EXPECT_EQ (spec.sensorFit, 2);
    EXPECT_EQ (spec.lensMm, 35);
    EXPECT_EQ (spec.sensorWidthMm, 36); // text that is a number reads as that number
    EXPECT_EQ (spec.shiftY, -0.2);
    EXPECT_EQ (spec.orthoScale, 12);
    EXPECT_EQ (spec.clipStart, 0.5);
    EXPECT_EQ (spec.pixelAspectY, 2);
    EXPECT_EQ (spec.worldToCamera[0][3], 4);     // a fifth number is not read
    EXPECT_EQ (spec.worldToCamera[2][1], 10);
    EXPECT_EQ (spec.worldToCamera[2][2], 0);     // missing entries are 0
    EXPECT_EQ (spec.worldToCamera[3][3], 0);     // the fourth element was not an array

    struct Case
    {
        const char* text;
        bool ortho;
        int fit;
        double aspectX, lens;
    };
    // Keywords that don't match exactly leave the default. The pixel aspect is taken as a pair or
    // not at all: three entries, or one that is not a number, leave it at 1 even when the first
    // entry could be read.
    const Case cases[] = {
        { R"({ "type": "ortho" })", false, 0, 1, 0 }, // case-sensitive
        { R"({ "sensor_fit": "horizontal", "pixel_aspect": [1, 2, 3] })", false, 0, 1, 0 },
        { R"({ "sensor_fit": "HORIZONTAL", "pixel_aspect": [2, "x"] })", false, 1, 1, 0 },
        { R"({ "lens_mm": "fifty" })", false, 0, 1, 0 },
        { R"({ "lens_mm": 1e999, "pixel_aspect": [1e999, 1] })", false, 0, 1, 0 }, // not finite: absent
        { R"([1, 2])", false, 0, 1, 0 },
    };
    for (const auto& c : cases)
    {
        const auto s = readStageCamera (json (c.text));
        EXPECT_EQ (s.ortho, c.ortho) << c.text;
        EXPECT_EQ (s.sensorFit, c.fit) << c.text;
        EXPECT_EQ (s.pixelAspectX, c.aspectX) << c.text;
        EXPECT_EQ (s.lensMm, c.lens) << c.text;
    }
}

TEST (StageCamera, CameraThatCannotProjectProjectsNothing)
{
    auto singular = lookingDown (true);
    singular.orthoScale = 20;
    // With a zero rotation row each point gets depth 10 and could still be projected, but the
    // matrix has no inverse, so groundPoint could not be solved. The camera is refused as a whole.
    singular.worldToCamera[2] = { 0, 0, 0, -10 };
    auto infinite = lookingDown (true);
    infinite.orthoScale = 20;
    infinite.worldToCamera[0][0] = std::numeric_limits<double>::infinity();
    const auto overflowing = readStageCamera (json (R"({ "type": "ORTHO", "ortho_scale": 20,
        "world_to_camera": [[1,0,0,1e999],[0,1,0,0],[0,0,1,-10]] })"));
    // Unlike the lens and the aspect, a matrix entry that overflows is kept as infinity when read,
    // so isUsableCamera and build have to catch it.
    EXPECT_TRUE (std::isinf (overflowing.worldToCamera[0][3]));
    auto zeroScale = lookingDown (true);
    // Both zeros are divisors of the focal scale, which would otherwise become infinite.
    zeroScale.orthoScale = 0;
    auto zeroSensor = lookingDown (false);
    zeroSensor.sensorWidthMm = 0;

    const double point[3] { 1, 1, 0 };
    for (const auto& spec : { StageCameraSpec(), singular, infinite, overflowing, zeroScale, zeroSensor })
    {
        EXPECT_FALSE (isUsableCamera (spec));
        const auto cam = StageCamera::build (spec, 1000, 1000, 500, 500, 1.0f);
        EXPECT_FALSE (cam.valid);
        double plate[2] {}, x = 0, y = 0;
        float px[2] {};
        EXPECT_FALSE (cam.project (point, plate));
        EXPECT_FALSE (cam.projectToPixels (point, px));
        EXPECT_FALSE (cam.groundPoint (250, 250, 0, x, y));
    }

    // A camera that was not built holds harmless unit scales, so valid is what tells it from a
    // real one.
    const StageCamera unbuilt;
    EXPECT_EQ (unbuilt.clipStart, 0.1);
    EXPECT_EQ (unbuilt.fx, 1.0);
    EXPECT_EQ (unbuilt.plateScale, 1.0);
    EXPECT_EQ (unbuilt.displayScale, 1.0f);
    EXPECT_FALSE (unbuilt.valid);
}
