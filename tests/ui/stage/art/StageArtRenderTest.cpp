// The room-art generator still works: one room rendered tiny, with a few samples, by the same
// scripts that render the shipped set, loads whole and agrees with its cameras.
#include "ui/stage/art/StageAssets.h"

#include "ui/stage/support/StageArtChecks.h"
#include "ui/stage/support/StageFixture.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;
using namespace sennwick::test;

namespace
{
bool blenderInstalled()
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (folder.isNotEmpty() && juce::File (folder).getChildFile ("blender").existsAsFile())
            return true;
    return false;
}
} // namespace

TEST (StageArtRender, OneTinyRoomLoadsWholeAndMatchesItsCameras)
{
    if (! blenderInstalled())
        GTEST_SKIP() << "Blender is not installed: the room-art generator was not run (apt-get install blender)";

    StageFixture fixture;
    const auto out = fixture.folder ("stage");
    const auto check = fixture.folder ("check");
    juce::ChildProcess render;
    // The render takes seconds; timeout(1) ends one that hangs, with all of Blender's processes,
    // so that it fails here instead of holding the run.
    const int deadlineSeconds = 300;
    const juce::StringArray command { "timeout", "--kill-after=10", juce::String (deadlineSeconds),
                                      juce::File (SENNWICK_SOURCE_DIR).getChildFile ("scripts/stage-art").getFullPathName(),
                                      "--rooms", "3", "--width", "240", "--samples", "2", "--sprite-size", "256",
                                      "--sprite-samples", "2", "--threads", "2", "--out", out.getFullPathName(),
                                      "--check", check.getFullPathName(), "--geometry-tool", SENNWICK_ROOM_GEOMETRY_TOOL };
    ASSERT_TRUE (render.start (command));
    const auto log = render.readAllProcessOutput();
    // Its output ends a moment before it exits; the exit code is read once it has.
    ASSERT_TRUE (render.waitForProcessToFinish (10'000)) << "the render closed its output but did not exit\n" << log;
    const auto exitCode = render.getExitCode();
    ASSERT_NE (exitCode, 124u) << "the render did not finish within " << deadlineSeconds << " s\n" << log;
    ASSERT_EQ (exitCode, 0u) << log;

    const auto assets = loadStageAssets (out.getChildFile ("room3"));
    expectCompleteRoomArt (assets, 3, { 60, 120, 240 });
    expectCamerasMatchMarkers (assets, 3, check);
}
