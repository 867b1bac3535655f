// The room art that ships: every room loads whole, its cameras agree with what was rendered,
// and the set stays small enough to install.
#include "ui/stage/art/StageAssets.h"
#include "ui/stage/art/StageFolderSearch.h"

#include "ui/stage/support/StageArtChecks.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;
using namespace sennwick::test;

namespace
{
const juce::File sourceRoot { SENNWICK_SOURCE_DIR };
const juce::File stageFolder = sourceRoot.getChildFile ("resources/stage");
const juce::File checkFolder = sourceRoot.getChildFile ("resources/stage-check");

double luminanceAt (const juce::Image::BitmapData& pixels, float x, float y)
{
    const auto c = pixels.getPixelColour (juce::roundToInt (x), juce::roundToInt (y));
    return 0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue();
}
} // namespace

TEST (StageArtSet, EveryRoomLoadsWhole)
{
    EXPECT_TRUE (stageVersionMatches (stageFolder, "1.0.9"));
    for (int room = 0; room < 6; ++room)
    {
        juce::StringArray notes;
        const auto assets = loadStageAssets (stageFolder.getChildFile (roomFolderName (room)), &notes);
        EXPECT_TRUE (notes.isEmpty()) << notes.joinIntoString ("\n");
        expectCompleteRoomArt (assets, room, { 960, 1920, 3840 });
    }
}

TEST (StageArtSet, CamerasPutTheRoomOnItsMarkers)
{
    for (int room = 0; room < 6; ++room)
        expectCamerasMatchMarkers (loadStageAssets (stageFolder.getChildFile (roomFolderName (room))), room, checkFolder);
}

// The source lines are marked on the floor: along each projected line the plate is lighter than
// a little to either side of it.
TEST (StageArtSet, SourceLinesAreMarkedOnThePlates)
{
    for (int room = 0; room < 6; ++room)
    {
        const auto assets = loadStageAssets (stageFolder.getChildFile (roomFolderName (room)));
        const auto points = roomCheckPoints (room, assets.surfaceZ);
        for (int view = 0; view < 2; ++view)
        {
            SCOPED_TRACE ("room " + std::to_string (room) + " view " + std::to_string (view));
            int w = 0, h = 0;
            const auto& plate = assets.pickPlate (view, 1920, w, h);
            ASSERT_EQ (w, 1920);
            const auto camera = StageCamera::build (assets.views[(size_t) view].camera, w, h, w, h, 1.0f);
            const juce::Image::BitmapData pixels (plate, juce::Image::BitmapData::readOnly);
            // The last four check points are the two ends of the near line, then of the far line.
            for (size_t line = 0; line < 2; ++line)
            {
                const auto& a = points[points.size() - 4 + 2 * line];
                const auto& b = points[points.size() - 3 + 2 * line];
                double pa[2], pb[2];
                ASSERT_TRUE (camera.project (a.data(), pa));
                ASSERT_TRUE (camera.project (b.data(), pb));
                double on = 0.0, off = 0.0;
                const int steps = 40;
                for (int i = 0; i <= steps; ++i)
                {
                    const float t = 0.1f + 0.8f * (float) i / steps;
                    const float x = (float) (pa[0] + t * (pb[0] - pa[0])), y = (float) (pa[1] + t * (pb[1] - pa[1]));
                    on += luminanceAt (pixels, x, y);
                    off += 0.5 * (luminanceAt (pixels, x, y - 8.0f) + luminanceAt (pixels, x, y + 8.0f));
                }
                EXPECT_GT (on / (steps + 1), off / (steps + 1) + 10.0) << "line " << line;
            }
        }
    }
}

TEST (StageArtSet, StaysSmallEnoughToInstall)
{
    juce::int64 bytes = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (stageFolder, true, "*", juce::File::findFiles))
        bytes += entry.getFileSize();
    EXPECT_GT (bytes, 0);
    EXPECT_LT (bytes, (juce::int64) 25 * 1024 * 1024);
}

// The build puts the set into the plug-in's bundle, where the search finds it beside the
// binary, and through a loaded bundle only with the right version file.
TEST (StageArtSet, TheBuiltBundleCarriesItWhereTheSearchLooks)
{
    const juce::File module { SENNWICK_VST3_MODULE };
    const auto stage = module.getParentDirectory().getParentDirectory().getChildFile ("Resources/Stage");
    for (int room = 0; room < 6; ++room)
    {
        StageSearchContext beside;
        beside.moduleFile = module;
        beside.expectedVersion = stageArtVersion();
        const auto found = resolveStageFolder (beside, room);
        EXPECT_EQ (found.source, "beside the binary");
        EXPECT_EQ (found.folder, stage.getChildFile (roomFolderName (room)));

        StageSearchContext loaded;
        loaded.loadedModules.add (module.getFullPathName());
        loaded.expectedVersion = stageArtVersion();
        EXPECT_EQ (resolveStageFolder (loaded, room).source, "a loaded Sennwick bundle");
    }
}
