#pragma once
// A room 0 folder whose cameras frame room 0's stage, whose plates are drawn in register with
// those cameras and whose sprites are all placed: what the stage view's tests and benchmark
// draw on.
#include <juce_graphics/juce_graphics.h>

#include <array>

namespace sennwick::test
{
/** The "world_to_camera" rows (JSON) of a camera at eye looking at target, z up. */
juce::String lookAtCamera (std::array<double, 3> eye, std::array<double, 3> target);

/** A plate for the camera (JSON object): room 0's floor as a one-metre grid with its stage
    outlined, so a source drawn anywhere but its place shows at once. */
juce::Image floorPlate (const juce::String& cameraJson, int w, int h);

/** root/room0 with a three-quarter STAGE camera behind the listener (or the one given) and a
    PLAN camera from above; returns the folder. */
juce::File writeFramedRoom (const juce::File& root, juce::String stageCamera = {});
} // namespace sennwick::test
