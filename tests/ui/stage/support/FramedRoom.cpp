/*
 * Writes a room folder in which cameras, plates and sprite data agree, so a drawn source can be
 * judged against the floor beneath it. writeFramedRoom lets StageFixture fill the folder, then
 * replaces cameras.json, one plate per view and sprites.json. The same camera text goes into
 * cameras.json and into floorPlate, which projects the engine's room 0 layout through StageCamera;
 * this keeps plate and camera aligned. The fixture's other files stay, among them the small sprite
 * images that the new sprite data refers to.
 */
#include "FramedRoom.h"

#include "StageFixture.h"
#include "engine/EngineProbe.h"
#include "ui/stage/art/StageCamera.h"

#include <cmath>

namespace sennwick::test
{
using namespace sennwick::ui;

/** world_to_camera rows of a camera at eye looking at target, z up. */
juce::String lookAtCamera (std::array<double, 3> eye, std::array<double, 3> target)
{
    // Divides by the length, so the vector must not be zero. Eye and target must therefore differ,
    // and neither may lie straight above the other, or r below becomes 0 / 0.
    auto norm = [] (std::array<double, 3> v)
    {
        const double l = std::sqrt (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<double, 3> { v[0] / l, v[1] / l, v[2] / l };
    };
    // For the default stage camera, from (4.5, -0.5, 4.5) to (4.5, 7.5, 0.8), f is about (0, 0.91,
    // -0.42), which gives r = (1, 0, 0) and u = (0, 0.42, 0.91).
    const auto f = norm ({ target[0] - eye[0], target[1] - eye[1], target[2] - eye[2] });
    const auto r = norm ({ f[1], -f[0], 0.0 }); // f x (0, 0, 1)
    const std::array<double, 3> u { r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0] };
    // The camera looks along its own negative z axis, so the third row is -f.
    const std::array<std::array<double, 3>, 3> rows { r, u, { -f[0], -f[1], -f[2] } };
    juce::String text = "[";
    for (const auto& row : rows)
    {
        // Chosen so that the eye lands on the camera's origin: row · eye + t = 0. The first row of
        // the default camera gets t = -4.5.
        const double t = -(row[0] * eye[0] + row[1] * eye[1] + row[2] * eye[2]);
        text << "[" << row[0] << "," << row[1] << "," << row[2] << "," << t << "],";
    }
    return text + "[0,0,0,1]]";
}

/** A plate in register with its camera: room 0's floor as a one-metre grid, its stage drawn
    lighter, so a source drawn anywhere else than its place shows at once. */
juce::Image floorPlate (const juce::String& cameraJson, int w, int h)
{
    // Plate and target have the same size and the scale is 1, so projectToPixels answers directly
    // in pixels of this plate.
    const auto camera = StageCamera::build (readStageCamera (juce::JSON::parse (cameraJson)), w, h, w, h, 1.0f);
    const auto room = sennwick::engine::probeRoomModel ({});
    juce::Image plate (juce::Image::RGB, w, h, true);
    juce::Graphics g (plate);
    g.fillAll (juce::Colour (0xff1a1820));
    auto line = [&] (double x0, double y0, double x1, double y1, juce::Colour colour, float width)
    {
        juce::Path path;
        bool started = false;
        for (int i = 0; i <= 40; ++i) // in short pieces, so a line that leaves the view still draws
        {
            const double t = i / 40.0, p[3] { x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 0.0 };
            float q[2] {};
            if (! camera.projectToPixels (p, q))
            {
                // A point that cannot be projected ends the current piece, and the next good point
                // starts a new sub-path. Without this a stroke would bridge the gap with a false
                // line.
                started = false;
                continue;
            }
            if (started)
                path.lineTo (q[0], q[1]);
            else
                path.startNewSubPath (q[0], q[1]);
            started = true;
        }
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (width));
    };
    const auto& l = room.layout;
    g.setColour (juce::Colour (0xff2a2733));
    // One line per metre, for x from -2 to 12 and y from -2 to 14. The grid goes down before the
    // stage outline, so the outline lies on top where they cross.
    for (int x = -2; x <= 12; ++x)
        line (x, -2.0, x, 14.0, juce::Colour (0xff34303f), 1.0f);
    for (int y = -2; y <= 14; ++y)
        line (-2.0, y, 12.0, y, juce::Colour (0xff34303f), 1.0f);
    const double left = l.centreX - l.halfWidth, right = l.centreX + l.halfWidth;
    const juce::Colour stage (0xff6a6080);
    line (left, l.nearY, right, l.nearY, stage, 2.0f);
    line (left, l.farY, right, l.farY, stage, 2.0f);
    line (left, l.nearY, left, l.farY, stage, 2.0f);
    line (right, l.nearY, right, l.farY, stage, 2.0f);
    return plate;
}

/** A room 0 folder written by the fixture, with cameras that frame room 0's stage: a three-quarter
    camera behind the listener (or the one given) and a plan from above. */
juce::File writeFramedRoom (const juce::File& root, juce::String stageCamera)
{
    auto folder = root.getChildFile ("room0");
    // Must come first: writeRoom writes its own cameras.json, sprites.json and plates, and would
    // undo the steps below.
    StageFixture::writeRoom (folder, 0);
    // A camera passed in is used word for word, so it must be a complete JSON object with its own
    // resolutions. Of the stage plates only stage_1920 is drawn through it; the others keep the
    // fixture's plain colour.
    if (stageCamera.isEmpty())
        stageCamera = "{ \"type\": \"PERSP\", \"lens_mm\": 28, \"sensor_width_mm\": 36, \"clip_start\": 0.1, "
                      "\"world_to_camera\": " + lookAtCamera ({ 4.5, -0.5, 4.5 }, { 4.5, 7.5, 0.8 }) + ", \"resolutions\": ["
                    + StageFixture::resolution (1920, 1080, "stage_1920") + "] }";
    // The translation puts world point (4.5, 6.5) on the camera's axis, 10 above the floor.
    const auto plan = "{ \"type\": \"ORTHO\", \"ortho_scale\": 14, \"world_to_camera\": [[1,0,0,-4.5],[0,1,0,-6.5],[0,0,1,-10],[0,0,0,1]], "
                      "\"resolutions\": [" + StageFixture::resolution (1000, 1000, "plan_1000") + "] }";
    StageFixture::writeText (folder.getChildFile ("cameras.json"),
                                             "{ \"room\": 0, \"cameras\": { \"stage\": " + stageCamera + ", \"plan\": " + plan + " } }");
    StageFixture::writeJpeg (folder.getChildFile ("stage_1920.jpg"), floorPlate (stageCamera, 1920, 1080));
    StageFixture::writePng (folder.getChildFile ("plan_1000.png"), floorPlate (plan, 1000, 1000));

    // Every sprite placed, so both views show bodies, listener and light.
    juce::StringArray entries {
        "{ \"file\": \"source_stage_off_512.png\", \"anchor\": [32, 60], \"anchorTop\": [32, 8], \"topWorldZ\": 1.6, \"pixelsPerMetre\": 30, \"objectHeightM\": 1.6 }",
        "{ \"file\": \"source_plan_off_512.png\", \"anchor\": [32, 32], \"pixelsPerMetre\": 60 }",
        "{ \"file\": \"pool_512.png\", \"anchor\": [16, 16], \"pixelsPerMetre\": 12, \"poolRadiusM\": 0.6 }",
        "{ \"file\": \"pool_wide_256.png\", \"anchor\": [16, 16], \"pixelsPerMetre\": 12, \"poolRadiusM\": 0.9 }",
    };
    // [16, 16] is the middle of the fixture's 32 x 32 light images. Bodies and listeners are 64 x
    // 64, so their anchors lie at x = 32.
    for (const auto* name : { "source_stage_emit", "source_plan_emit", "source_stage_reflect", "source_plan_reflect" })
        entries.add ("{ \"file\": \"" + juce::String (name) + "_512.png\", \"anchor\": [16, 16], \"pixelsPerMetre\": 24 }");
    for (const auto* name : { "listener_stage", "listener_stage_ortf", "listener_stage_spaced", "listener_stage_xy" })
        entries.add ("{ \"file\": \"" + juce::String (name) + "_512.png\", \"anchor\": [32, 60], \"pixelsPerMetre\": 40 }");
    for (const auto* name : { "listener_plan", "listener_plan_ortf", "listener_plan_spaced", "listener_plan_xy" })
        entries.add ("{ \"file\": \"" + juce::String (name) + "_512.png\", \"anchor\": [32, 32], \"pixelsPerMetre\": 60 }");
    // With surfaceZ at 0 the sources stand in the same plane in which floorPlate draws the stage.
    // The fixture's own 0.25 would lift them off the outline.
    StageFixture::writeText (folder.getChildFile ("sprites.json"),
                                             "{ \"surfaceZ\": 0.0, \"sprites\": [" + entries.joinIntoString (", ") + "] }");
    return folder;
}
} // namespace sennwick::test
