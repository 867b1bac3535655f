/*
 * Checks StageRenderer through what its callers can see: the list of redrawn areas that render
 * returns, the picture, and the sprites, layers and draw order behind it. The usual path is
 * makeTestRenderer, then render with one glow value per source; a changed scene goes in through
 * setScene and shows in the next render. Several tests bring one renderer to a state step by step
 * and compare it with a fresh one given that state at once, so a partial redraw must end in the
 * same pixels as a full build.
 */
#include "ui/stage/support/TestRoom.h"

#include "ui/stage/picture/StageRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sennwick::ui;
using namespace sennwick::ui::testing;

namespace
{
// At scale 1 the odd height does not divide by the 2-pixel cell, so the grid needs a partial last
// row: 211 / 2 gives 106 rows.
constexpr int kW = 360, kH = 211;

// The renderer comes back with its first, full render already done, so the next render in a test
// reports only changes. An empty glow list stands for 0.6 at each source, not for dark sources.
std::shared_ptr<StageRenderer> built (int viewKind, const std::vector<RenderSource>& sources, int workers = 3,
                                      float scale = 1.0f, std::vector<float> glow = {})
{
    auto renderer = makeTestRenderer (makeTestRoom(), viewKind, kW, kH, scale, sources, workers);
    renderer->render (glow.empty() ? std::vector<float> (sources.size(), 0.6f) : glow);
    return renderer;
}

// Replaces the whole scene, so an argument left out goes back to its default: after a call with
// arrayKind 2, a call without it asks for array 0 again.
void setPending (StageRenderer& r, std::vector<RenderSource> sources, int arrayKind = 0,
                 std::array<double, 3> listener = { kListener[0], kListener[1], kListener[2] })
{
    r.setScene ({ std::move (sources), listener, arrayKind });
}

// An empty rectangle counts as contained, because a part that draws nothing has nothing to report.
// Several rectangles of the list may cover r together.
bool contains (const juce::RectangleList<int>& list, juce::Rectangle<int> r)
{
    return r.isEmpty() || list.containsRectangle (r);
}
} // namespace

TEST (StageRenderer, GridFollowsTheDisplayScale)
{
    // The expected grid is the size in device pixels divided by the cell size, rounded up. At 1.25
    // the picture is 450 x 264 pixels and cells of 3 give 150 x 88; at 1.5 it is 540 x 317, and
    // 317 / 3 needs a partial 106th row.
    struct Case
    {
        int width, height;
        float scale;
        int cellSize, gridW, gridH;
    };
    const Case cases[] = {
        { kW, kH, 1.0f, 2, 180, 106 }, { kW, kH, 1.25f, 3, 150, 88 }, { kW, kH, 1.5f, 3, 180, 106 },
        { kW, kH, 2.0f, 4, 180, 106 }, { kW, kH, 0.5f, 1, 180, 106 }, { 1000, 601, 1.0f, 2, 500, 301 },
    };
    for (const auto& c : cases)
    {
        auto r = makeTestRenderer (makeTestRoom(), STAGE, c.width, c.height, c.scale, {});
        r->render ({});
        EXPECT_EQ (r->getGrid().cellSize, c.cellSize) << c.scale;
        EXPECT_EQ (r->getGrid().gridW, c.gridW) << c.scale;
        EXPECT_EQ (r->getGrid().gridH, c.gridH) << c.scale;
        // The picture is measured in device pixels, not in cells: at 1.25 it is 450 wide while the
        // grid has 150 columns.
        EXPECT_EQ (r->getPicture().getWidth(), (int) std::lround (c.width * c.scale));
    }
}

TEST (StageRenderer, WithoutArtOrSizeThereIsNoPicture)
{
    // Four ways to have nothing to draw: no assets, no size, a scale that is not a number, and
    // assets that hold no plate.
    auto noArt = makeTestRenderer (nullptr, STAGE, kW, kH, 1.0f, spreadSources (2));
    auto noSize = makeTestRenderer (makeTestRoom(), STAGE, 0, 0, 1.0f, spreadSources (2));
    auto badScale = makeTestRenderer (makeTestRoom(), STAGE, kW, kH, std::numeric_limits<float>::quiet_NaN(), {});
    auto noPlates = std::make_shared<StageAssets>();
    auto noPlate = makeTestRenderer (noPlates, PLAN, kW, kH, 1.0f, spreadSources (2));
    for (auto* r : { noArt.get(), noSize.get(), badScale.get(), noPlate.get() })
    {
        EXPECT_TRUE (r->render ({ 1.0f, 1.0f }).isEmpty());
        EXPECT_FALSE (r->getPicture().isValid());
        // A new scene must not lead to a partial update here, since there is no picture to update.
        // The single glow value is also shorter than the three sources.
        setPending (*r, spreadSources (3));
        EXPECT_TRUE (r->render ({ 1.0f }).isEmpty()) << "new inputs only retry the rebuild";
    }
}

TEST (StageRenderer, FirstRenderReportsTheWholePictureAndQuietFramesNothing)
{
    for (int view : { STAGE, PLAN })
    {
        auto r = makeTestRenderer (makeTestRoom(), view, kW, kH, 1.0f, {});
        const auto first = r->render ({ 0.3f });
        ASSERT_EQ (first.getNumRectangles(), 1);
        EXPECT_EQ (first.getRectangle (0), juce::Rectangle<int> (0, 0, kW, kH));
        EXPECT_FALSE (r->getListenerSprite().rect.isEmpty()) << "no sources, but the listener stands";
        EXPECT_EQ (r->getPicture().getPixelAt (kW / 2, 5).getAlpha(), 255);
        EXPECT_TRUE (r->render ({}).isEmpty());
    }
}

TEST (StageRenderer, PlateCoversThePictureAndTheEmptyColourShowsOnlyBeyondIt)
{
    // A 360 x 300 target on a 720 x 422 plate: the plate is scaled to the height and cut at the sides.
    auto r = makeTestRenderer (makeTestRoom(), PLAN, 360, 300, 1.0f, {});
    // Scaled by 300 / 422 the plate is about 512 wide, so some 76 columns fall away on each side.
    // Fitted to the width instead, it would be only 211 rows high, and the corner pixel (359, 0)
    // could show the empty colour.
    r->render ({});
    EXPECT_NE (r->getPicture().getPixelAt (0, 150), juce::Colour (0xff050507));
    EXPECT_NE (r->getPicture().getPixelAt (359, 0), juce::Colour (0xff050507));
}

TEST (StageRenderer, GlowIsClampedAndSmallStepsAddUp)
{
    const auto sources = spreadSources (2);
    auto r = built (PLAN, sources, 3, 1.0f, { 0.5f, 0.5f });
    EXPECT_TRUE (r->render ({ 0.5005f, 0.5f }).isEmpty()) << "0.0005 is below 1/1024";
    // The step counts from the glow last drawn, not from the last one passed in. 0.501 is only
    // 0.0005 above the skipped 0.5005, but 0.001 above the drawn 0.5, which is more than 1/1024
    // (about 0.00098). If a skipped value became the new base, a slow fade would never show.
    const auto second = r->render ({ 0.501f, 0.5f });
    juce::RectangleList<int> reach;
    for (const auto& part : sourceParts (r->getLayers()[0], r->getGrid()))
    {
        EXPECT_TRUE (contains (second, part));
        reach.add (part);
    }
    EXPECT_FALSE (second.isEmpty());
    // Only what the source's light reaches is drawn again, not the box around its parts.
    juce::RectangleList<int> beyond (sourceBounds (r->getLayers()[0], r->getGrid()));
    beyond.subtract (reach);
    EXPECT_FALSE (beyond.isEmpty()) << "the parts fill their box: nothing to tell apart";
    for (const auto& area : beyond)
        EXPECT_FALSE (second.intersects (area)) << area.toString();
    EXPECT_FLOAT_EQ (r->getLastGlow()[0], 0.501f);

    r->render ({ -0.3f, 1.7f });
    EXPECT_EQ (r->getLastGlow(), (std::vector<float> { 0.0f, 1.0f }));
    r->render ({ std::numeric_limits<float>::quiet_NaN() });
    EXPECT_EQ (r->getLastGlow(), (std::vector<float> { 0.0f, 0.0f })) << "NaN and missing entries read as 0";
}

TEST (StageRenderer, DrawOrderPutsTheFartherSourceFirstOnStageOnly)
{
    std::vector<RenderSource> two (2);
    two[0].x = 0.2, two[0].y = 1.0, two[0].height = 1.5;  // nearer the camera
    two[1].x = 0.2, two[1].y = 4.0, two[1].height = 1.5;
    auto stage = built (STAGE, two);
    // Source 1 at y = 4 is farther from the camera than source 0 at y = 1, so it is painted first
    // and source 0 may cover it. PLAN looks from above and keeps the index order.
    EXPECT_EQ (stage->getDrawOrder(), (std::vector<int> { 1, 0 }));
    auto plan = built (PLAN, two);
    EXPECT_EQ (plan->getDrawOrder(), (std::vector<int> { 0, 1 }));

    // In PLAN two sources at one place: the later one is in front and is the one hit.
    two[1] = two[0];
    plan = built (PLAN, two);
    const auto& solid = plan->getSprites()[1].solidBounds;
    ASSERT_FALSE (solid.isEmpty());
    // Both bodies cover this point equally, so the answer must follow the draw order backwards:
    // the source painted last is the one picked.
    const auto hit = plan->hitTest (solid.getCentreX(), solid.getCentreY());
    EXPECT_EQ (hit.kind, StageHit::source);
    EXPECT_EQ (hit.index, 1);
    EXPECT_EQ (plan->hitTest (-5, -5).kind, StageHit::nothing);
}

TEST (StageRenderer, IncrementalUpdatesEqualAFreshBuild)
{
    for (int view : { STAGE, PLAN })
    {
        auto sources = spreadSources (6, 7);
        auto r = built (view, sources);
        std::vector<float> glow (6, 0.6f);

        // A move, then a glow change, then the room's listener and array.
        sources[2].x += 0.7, sources[2].y -= 0.4;
        sources[4].colour = 0xff20ff40;
        setPending (*r, sources);
        r->render (glow);
        glow[1] = 0.9f, glow[3] = 0.1f;
        r->render (glow);
        // The sources stay the same and only the listener and array change; the glow set in the
        // step before must survive this update.
        setPending (*r, sources, 2, { 0.5, -0.5, 1.2 });
        r->render (glow);

        // This renderer is given the final scene before it renders, while r gets there in four
        // renders. A layer that r failed to refresh on the way shows as a differing pixel.
        auto fresh = makeTestRenderer (makeTestRoom(), view, kW, kH, 1.0f, sources, 3, 2);
        setPending (*fresh, sources, 2, { 0.5, -0.5, 1.2 });
        fresh->render (glow);
        EXPECT_TRUE (samePixels (r->getPicture(), fresh->getPicture())) << "view " << view;
    }
}

TEST (StageRenderer, MovingAFaintEdgeOverAnotherGlowRedoesItsOcclusion)
{
    // Source 1 stands just beside source 0 in PLAN; its halo (coverage below 16) reaches over
    // source 0's glow. Moving it away must restore that glow, as a fresh build shows.
    std::vector<RenderSource> two (2);
    two[0].x = 0.0, two[0].y = 2.0, two[0].height = 1.5;
    two[1] = two[0];
    two[1].x = 0.35;
    auto r = built (PLAN, two, 3, 1.0f, { 1.0f, 1.0f });
    two[1].x = 3.0;
    setPending (*r, two);
    r->render ({ 1.0f, 1.0f });
    auto fresh = built (PLAN, two, 3, 1.0f, { 1.0f, 1.0f });
    EXPECT_TRUE (samePixels (r->getPicture(), fresh->getPicture()));
    // The layer is compared as well as the picture, since rounding or clipping in the final
    // picture could hide a small difference in source 0's glow.
    EXPECT_EQ (r->getLayers()[0].emitLayer.display, fresh->getLayers()[0].emitLayer.display);
}

TEST (StageRenderer, ZeroAndThreeWorkersDrawTheSameBytes)
{
    const auto sources = spreadSources (12, 3);
    // Both scales have the same 180 x 106 grid, with cells of 2 and of 4 pixels.
    for (float scale : { 1.0f, 2.0f })
    {
        auto none = built (STAGE, sources, 0, scale);
        auto three = built (STAGE, sources, 3, scale);
        EXPECT_EQ (none->workerCount(), 0);
        EXPECT_EQ (three->workerCount(), 3);
        EXPECT_TRUE (samePixels (none->getPicture(), three->getPicture())) << scale;
    }
}

TEST (StageRenderer, PendingChangesReportWhatTheyTouch)
{
    auto sources = spreadSources (4, 5);
    auto r = built (STAGE, sources);

    setPending (*r, sources);
    EXPECT_TRUE (r->render (std::vector<float> (4, 0.6f)).isEmpty()) << "equal inputs change nothing";
    EXPECT_FALSE (r->hasPendingScene());

    // Copied before the move, because the next render replaces sprites and layers. The report must
    // cover the old place, to clear it, and the new one, to draw it.
    const auto oldRect = r->getSprites()[1].rect;
    const auto oldBounds = sourceBounds (r->getLayers()[1], r->getGrid());
    sources[1].x += 1.0;
    setPending (*r, sources);
    const auto moved = r->render (std::vector<float> (4, 0.6f));
    for (const auto& area : { oldRect, r->getSprites()[1].rect, oldBounds,
                              sourceBounds (r->getLayers()[1], r->getGrid()) })
        EXPECT_TRUE (contains (moved, area));

    const auto listenerRect = r->getListenerSprite().rect;
    setPending (*r, sources, 2);
    // The listener's own area must be redrawn for a new array, but the sources have not changed,
    // so the report must stay smaller than the whole picture.
    const auto arrayOnly = r->render (std::vector<float> (4, 0.6f));
    EXPECT_TRUE (contains (arrayOnly, listenerRect));
    EXPECT_FALSE (arrayOnly.containsRectangle ({ 0, 0, r->getGrid().pixelW, r->getGrid().pixelH }));

    // The fifth source is an exact copy of the first, at the same place, and the next call also
    // puts the array back to 0.
    sources.push_back (sources[0]);
    setPending (*r, sources);
    const auto added = r->render (std::vector<float> (5, 0.6f));
    ASSERT_EQ (added.getNumRectangles(), 1) << "a new source count rebuilds the picture";
    EXPECT_EQ (added.getRectangle (0), juce::Rectangle<int> (0, 0, r->getGrid().pixelW, r->getGrid().pixelH));
    EXPECT_EQ (r->getSources().size(), 5u);
}

TEST (StageRenderer, SourcesThatCannotBePlacedLeaveNothingBehind)
{
    auto sources = spreadSources (3, 9);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    sources[0].x = nan;
    sources[1].y = inf;
    sources[2].height = nan;
    sources[2].widthFactor = std::numeric_limits<float>::quiet_NaN();
    for (int view : { STAGE, PLAN })
    {
        auto r = built (view, sources);
        // Sources 0 and 1 have no finite place on the floor. Source 2 has one, with a height and
        // width that are not numbers, so it only has to get through the render.
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE (r->getSprites()[(size_t) i].rect.isEmpty()) << "view " << view << " source " << i;
            EXPECT_TRUE (sourceBounds (r->getLayers()[(size_t) i], r->getGrid()).isEmpty());
        }
        // Behind the camera: no body, no pool, no reflection.
        auto behind = spreadSources (1);
        behind[0].y = -40.0;
        // Only the STAGE camera can have a source behind it.
        if (view == STAGE)
        {
            auto b = built (view, behind);
            EXPECT_TRUE (b->getSprites()[0].rect.isEmpty());
            EXPECT_TRUE (b->getLayers()[0].floorLight.rect.isEmpty());
        }
    }
}

TEST (StageRenderer, TinyPicturesRenderCleanly)
{
    for (const auto& [w, h] : { std::pair { 1, 211 }, std::pair { 360, 1 }, std::pair { 1, 1 }, std::pair { 2, 3 } })
        for (int view : { STAGE, PLAN })
        {
            auto r = makeTestRenderer (makeTestRoom(), view, w, h, 1.0f, spreadSources (5));
            r->render (std::vector<float> (5, 1.0f));
            ASSERT_TRUE (r->getPicture().isValid());
            EXPECT_EQ (r->getPicture().getWidth(), w);
            // The glow change takes the renderer through an update of an existing picture, where
            // areas clipped to one or two pixels can easily become empty.
            r->render (std::vector<float> (5, 0.2f));
        }
}
