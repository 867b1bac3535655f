/*
 * Drives SourceViewList frame by frame and counts how often it calls the engine probe, then checks
 * StageSelection on its own. The fixture holds the model, drag, selection and hover; a test
 * changes them, calls refresh() and reads the returned flags, the views and the probe count. Views
 * and probe counts carry over from one refresh to the next, so the expected totals depend on the
 * order of the steps.
 */
#include "ui/stage/view/SourceViewList.h"
#include "ui/stage/view/StageFrameRules.h"
#include "ui/stage/view/StageSelection.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;
using sennwick::stage::Source;
using sennwick::stage::MemberRecord;
using sennwick::stage::Uuid;

namespace
{
// Ids differ only in the last byte, so equal numbers give equal ids and a test can name a source
// that is not in the list.
Uuid uuidOf (std::uint8_t n)
{
    Uuid u;
    u.bytes[0] = 0x5e;
    u.bytes[15] = n;
    return u;
}

Source sourceOf (std::uint8_t n, float x, float z)
{
    Source s;
    s.uuid = uuidOf (n);
    s.name = "Source " + juce::String (n);
    s.x = x;
    s.z = z;
    s.level = -20.0f;
    // In the order room, size, bright, amount, seat, array for the first six. The stage-wide test
    // relies on its new values being different from these.
    s.globals = { 0.0f, 100.0f, 0.0f, 45.0f, 30.0f, 0.0f, 0.0f, 0.0f };
    return s;
}

class SourceViewListTest : public ::testing::Test
{
protected:
    SourceRefresh refresh (double dt = 1.0 / 60.0)
    {
        return list.refresh (sources, own, dt, drag, selection.uuids(), hovered);
    }

    sennwick::engine::EngineProbe engineProbe;
    int probes = 0;
    // The callback uses engineProbe and probes through this, so both are declared ahead of the
    // list and outlive it.
    SourceViewList list { [this] (const sennwick::engine::ProbeSource& in, const sennwick::engine::ProbeStage& stage)
                          -> const sennwick::engine::EngineReadout& {
                              ++probes;
                              return sennwick::engine::probeRoomEngine (engineProbe, in, stage, false);
                          } };
    std::vector<Source> sources { sourceOf (1, -0.5f, 0.2f), sourceOf (2, 0.0f, 0.5f), sourceOf (3, 0.6f, 0.9f) };
    Uuid own = uuidOf (1);
    StageDrag drag;
    StageSelection selection;
    Uuid hovered;
};
} // namespace

TEST_F (SourceViewListTest, ASourceThatDidNotMoveIsNotProbedAgain)
{
    // The first refresh has no earlier readouts to keep, so each of the three sources is probed
    // once.
    auto r = refresh();
    EXPECT_EQ (probes, 3);
    EXPECT_TRUE (r.elementsDirty && r.repaintAll);
    ASSERT_EQ (list.views().size(), 3u);
    EXPECT_GT (list.views()[2].readout.distance, list.views()[0].readout.distance) << "the far source is farther";

    r = refresh();
    EXPECT_EQ (probes, 3);
    EXPECT_FALSE (r.elementsDirty || r.repaintAll);

    sources[1].x = 0.3f; // moving one source re-probes only that one
    r = refresh();
    EXPECT_EQ (probes, 4);
    EXPECT_TRUE (r.elementsDirty);
    EXPECT_FALSE (r.repaintAll) << "not selected or hovered";

    sources[2].stereoInput = false; // the stereo flag counts as a probed value
    refresh();
    EXPECT_EQ (probes, 5);

    sources[2].level = -5.0f; // level and name are not
    sources[2].name = "Renamed";
    refresh();
    EXPECT_EQ (probes, 5);
    EXPECT_EQ (list.views()[2].source.name, "Renamed");
}

TEST_F (SourceViewListTest, AChangeOfAnyStageWideValueProbesEverySourceAgain)
{
    refresh();
    const int indices[] { 0, 1, 2, 3, 4, 5 }; // room, size, bright, amount, seat, array
    // Each value differs from the one sourceOf sets, and earlier changes stay in place, so every
    // step alters exactly one global and must cost three probes.
    const float values[] { 2.0f, 120.0f, 30.0f, 60.0f, 70.0f, 1.0f };
    for (int i : indices)
    {
        const int before = probes;
        sources[0].globals[(size_t) i] = values[i]; // the own source is the key source
        const auto r = refresh();
        EXPECT_EQ (probes, before + 3) << "global " << i;
        EXPECT_TRUE (r.repaintAll);
    }
    EXPECT_EQ (list.stageKey().room, 2);
    EXPECT_EQ (list.stageKey().array, 1);

    const int before = probes;
    sources[1].globals[MemberRecord::Global::room] = 4.0f; // another source's globals are not the key
    refresh();
    EXPECT_EQ (probes, before);
}

TEST_F (SourceViewListTest, KeyRoomIsRoundedAndClampedAndTheFirstSourceStandsInForAMissingOwn)
{
    // No source has this id, so the key is read from sources[0].
    own = uuidOf (9);
    sources[0].globals[MemberRecord::Global::room] = 2.5f;
    refresh();
    EXPECT_EQ (list.stageKey().room, 3) << "halves away from zero";
    sources[0].globals[MemberRecord::Global::room] = 17.0f;
    refresh();
    EXPECT_EQ (list.stageKey().room, 5);
    // NaN does not equal itself, so comparing the raw value would see a change on every frame and
    // probe every source again. The first refresh may still probe, which is why the count is taken
    // after it.
    sources[0].globals[MemberRecord::Global::room] = std::nanf ("");
    refresh();
    const int before = probes;
    refresh();
    EXPECT_EQ (probes, before) << "a value that is not a number is no change on every frame";
}

TEST_F (SourceViewListTest, ReorderingAddingOrRemovingMarksEverythingDirtyAndKeepsGlow)
{
    refresh();
    // Thirty frames of 1/60 s, half a second of easing, bring the glow close enough to its target
    // to be told from a fresh start.
    for (int i = 0; i < 30; ++i)
        refresh();
    const float glow = list.views()[0].glow;
    EXPECT_GT (glow, 0.7f);

    // Source 1 moves from index 0 to index 2, so its glow is looked for there. Matching views by
    // index instead of by id would fail both checks below.
    std::swap (sources[0], sources[2]);
    auto r = refresh();
    EXPECT_TRUE (r.elementsDirty && r.repaintAll);
    EXPECT_EQ (probes, 3) << "a reorder keeps every readout";
    EXPECT_GE (list.views()[2].glow, glow) << "the glow travels with its source";

    // This drops source 1, which is also the own source, so from here the first source in the list
    // stands in for it.
    sources.pop_back();
    r = refresh();
    EXPECT_TRUE (r.elementsDirty && r.repaintAll);
    EXPECT_EQ (list.views().size(), 2u);

    sources.push_back (sourceOf (7, 0.1f, 0.1f));
    r = refresh();
    EXPECT_TRUE (r.elementsDirty && r.repaintAll);
    // The expected value is one easing step from 0 over the same 1/60 s that refresh() uses by
    // default.
    EXPECT_EQ (list.views().back().glow, easeGlow (0.0f, glowTarget (sources.back()), glowRetention (1.0 / 60.0)))
        << "a new source starts dark";
}

TEST_F (SourceViewListTest, AModelWithNoSourcesLeavesTheListAsItWas)
{
    refresh();
    sources.clear();
    const auto r = refresh();
    EXPECT_FALSE (r.refreshed || r.elementsDirty || r.repaintAll);
    EXPECT_EQ (list.views().size(), 3u);
}

TEST_F (SourceViewListTest, DraggedSelectedSourcesShowAtStartPlusOffset)
{
    refresh();
    selection.select (uuidOf (2), false);
    drag.dragging = true;
    // Source 2 would reach x = 0.0 + 1.5 = 1.5 and is held at 1.0, while z = 0.5 + 0.25 = 0.75
    // fits. Source 3 has a start but is not selected, so it stays at 0.6 and only one more probe
    // is made, the fourth.
    drag.starts = { { uuidOf (2), 0.0f, 0.5f }, { uuidOf (3), 0.6f, 0.9f } }; // 3 is not selected
    drag.offsetX = 1.5f;
    drag.offsetZ = 0.25f;
    const auto r = refresh();
    EXPECT_FLOAT_EQ (list.views()[1].probeInput.x, 1.0f) << "clamped to the stage";
    EXPECT_FLOAT_EQ (list.views()[1].probeInput.z, 0.75f);
    EXPECT_FLOAT_EQ (list.views()[2].probeInput.x, 0.6f);
    EXPECT_EQ (probes, 4);
    EXPECT_TRUE (r.repaintAll) << "a selected source was probed";
}

TEST_F (SourceViewListTest, HugeAndNonFinitePositionsStillProbe)
{
    // One value far above the stage, one far below and one that is not a number; each must still
    // end in a valid readout.
    sources[0].x = 1.0e30f;
    sources[1].z = -1.0e30f;
    sources[2].x = std::nanf ("");
    refresh();
    for (const auto& v : list.views())
        EXPECT_TRUE (v.readoutValid);
}

TEST (StageSelectionPrune, ContentsChangeIsReportedNotOnlyCount)
{
    std::vector<SourceView> views (3);
    for (std::uint8_t i = 0; i < 3; ++i)
        views[i].source.uuid = uuidOf ((std::uint8_t) (i + 1));
    const Uuid own = uuidOf (1);

    StageSelection selection;
    EXPECT_TRUE (selection.prune (views, own)) << "an empty selection takes the own source";
    EXPECT_EQ (selection.uuids(), std::vector<Uuid> { own });
    EXPECT_FALSE (selection.prune (views, own));

    // Without the flag select replaces the selection, and with it the source is added, so sources
    // 2 and 3 are both selected when source 2 is erased.
    selection.select (uuidOf (2), false);
    selection.select (uuidOf (3), true);
    views.erase (views.begin() + 1);
    EXPECT_TRUE (selection.prune (views, own)) << "one of two selected left";
    EXPECT_EQ (selection.uuids(), std::vector<Uuid> { uuidOf (3) });

    // The only selected source leaves: the selection becomes the own source. The count stays
    // one, but the rail must follow, so this is a change.
    views.pop_back();
    EXPECT_TRUE (selection.prune (views, own));
    EXPECT_EQ (selection.uuids(), std::vector<Uuid> { own });
}

TEST (StageSelectionTab, FromNoneWrapsAndGoesBack)
{
    std::vector<SourceView> views (3);
    for (std::uint8_t i = 0; i < 3; ++i)
        views[i].source.uuid = uuidOf ((std::uint8_t) (i + 1));

    StageSelection selection;
    // The result is an index into views. With nothing selected, going forward starts at the first
    // source and going back starts at the last, index 2 of three.
    EXPECT_EQ (selection.tabTarget (views, false), 0);
    EXPECT_EQ (selection.tabTarget (views, true), 2);
    selection.select (uuidOf (3), false);
    EXPECT_EQ (selection.tabTarget (views, false), 0) << "wraps from the last";
    EXPECT_EQ (selection.tabTarget (views, true), 1);
    selection.select (uuidOf (1), false);
    EXPECT_EQ (selection.tabTarget (views, true), 2);
    selection.select (uuidOf (9), false); // a uuid no longer listed counts as none
    EXPECT_EQ (selection.tabTarget (views, false), 0);
    // With no sources there is no index to give, so the answer is -1 and callers must check for it
    // before indexing.
    EXPECT_EQ (selection.tabTarget ({}, false), -1);

    selection.select (uuidOf (1), false);
    selection.select (uuidOf (2), true);
    EXPECT_TRUE (selection.select (uuidOf (1), true)) << "shift on a selected source removes it";
    EXPECT_EQ (selection.uuids(), std::vector<Uuid> { uuidOf (2) });
}
