#include "core/stage/PlotPlacement.h"
#include "core/stage/PlotPresets.h"
#include <gtest/gtest.h>

using namespace sennwick::stage;

namespace
{
const Plot& popVocalForward()
{
    static const Plot plot = [] {
        for (auto& p : loadPlotPresets())
            if (p.id == "pop-vocal-forward")
                return p;
        return Plot {};
    }();
    return plot;
}

Uuid uuidNumber (std::uint8_t n)
{
    Uuid u;
    u.bytes[15] = n;
    return u;
}

/** n members of one role, named so that they sort in index order, all equally loud. */
std::vector<PlotMember> members (const char* role, int n, float width = 55.0f)
{
    std::vector<PlotMember> list;
    for (int i = 0; i < n; ++i)
        list.push_back ({ uuidNumber ((std::uint8_t) i), role, juce::String (role) + " " + juce::String (i), width, -20.0f });
    return list;
}

struct Expected
{
    float x, z;
};

void expectPlacements (const std::vector<PlotPlacement>& got, const std::vector<Expected>& expected, float width)
{
    ASSERT_EQ (got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (got[i].uuid, uuidNumber ((std::uint8_t) i));
        EXPECT_NEAR (got[i].x, expected[i].x, 1e-6f);
        EXPECT_NEAR (got[i].z, expected[i].z, 1e-6f);
        EXPECT_EQ (got[i].width, width);
    }
}
} // namespace

TEST (PlotPlacement, PlacementTable)
{
    ASSERT_EQ (popVocalForward().id, "pop-vocal-forward");

    struct Case
    {
        const char* role;
        int n;
        std::vector<Expected> expected;
        float slotWidth;
    };
    const Case cases[] = {
        // Five in one row across the slot's range.
        { "bgv", 5, { { -0.55f, 0.42f }, { -0.275f, 0.42f }, { 0.0f, 0.42f }, { 0.275f, 0.42f }, { 0.55f, 0.42f } }, 70 },
        // A range too narrow for two side by side: three rows of one, back then forward.
        { "vocal", 3, { { 0.06f, 0.1f }, { 0.06f, 0.24f }, { 0.06f, 0.02f } }, 60 },
        // A single position: members step 0.12 apart around it.
        { "kick", 2, { { -0.06f, 0.62f }, { 0.06f, 0.62f } }, 40 },
        // Nine: a row of five at the slot's depth, a staggered row of four behind it.
        { "guitar", 9,
          { { -0.6f, 0.4f }, { -0.3f, 0.4f }, { 0.0f, 0.4f }, { 0.3f, 0.4f }, { 0.6f, 0.4f },
            { -0.45f, 0.54f }, { -0.15f, 0.54f }, { 0.15f, 0.54f }, { 0.45f, 0.54f } }, 70 },
        // As many members as positions: the slot's own positions in order.
        { "vocal", 2, { { 0.0f, 0.1f }, { 0.12f, 0.1f } }, 60 },
        { "kick", 1, { { 0.0f, 0.62f } }, 40 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.n) + " " + c.role);
        expectPlacements (placeByPlot (popVocalForward(), members (c.role, c.n)), c.expected, c.slotWidth);
    }
}

TEST (PlotPlacement, VocalsCarryTheSlotTrims)
{
    const auto placed = placeByPlot (popVocalForward(), members ("vocal", 1));
    ASSERT_EQ (placed.size(), 1u);
    EXPECT_TRUE (placed[0].hasTrims);
    EXPECT_EQ (placed[0].erTrim, -6.0f);
    EXPECT_EQ (placed[0].tailTrim, 4.0f);

    const auto kick = placeByPlot (popVocalForward(), members ("kick", 1));
    EXPECT_FALSE (kick[0].hasTrims);
    EXPECT_EQ (kick[0].erTrim, 0.0f);
}

TEST (PlotPlacement, LouderFirstThenNameThenUuid)
{
    auto loud = PlotMember { uuidNumber (9), "vocal", "Zed", 50, -3.0f };
    auto quietA = PlotMember { uuidNumber (8), "vocal", "Amy", 50, -12.0f };
    auto sameBucketB = PlotMember { uuidNumber (7), "vocal", "Bob", 50, -10.5f }; // bucket -4 like -12
    auto sameNameLowUuid = PlotMember { uuidNumber (1), "vocal", "Bob", 50, -11.0f };

    EXPECT_TRUE (comparePlotMembers (loud, quietA));
    EXPECT_FALSE (comparePlotMembers (quietA, loud));
    EXPECT_TRUE (comparePlotMembers (quietA, sameBucketB));
    EXPECT_TRUE (comparePlotMembers (sameNameLowUuid, sameBucketB));
    EXPECT_FALSE (comparePlotMembers (sameBucketB, sameBucketB));
    // Levels beyond the ends share the end buckets; lower case sorts after upper case.
    EXPECT_FALSE (comparePlotMembers ({ uuidNumber (1), "", "A", 0, 100.0f }, { uuidNumber (1), "", "A", 0, 30.0f }));
    EXPECT_TRUE (comparePlotMembers ({ uuidNumber (1), "", "B", 0, -500.0f }, { uuidNumber (1), "", "a", 0, -120.0f }));

    // The louder vocal takes the first position whatever the input order.
    const auto placed = placeByPlot (popVocalForward(), { quietA, loud });
    ASSERT_EQ (placed.size(), 2u);
    EXPECT_EQ (placed[0].uuid, loud.uuid);
    EXPECT_EQ (placed[0].x, 0.0f);
    EXPECT_EQ (placed[1].uuid, quietA.uuid);
    EXPECT_NEAR (placed[1].x, 0.12f, 1e-6f);
}

TEST (PlotPlacement, GroupsFollowPlotOrderAndOthersCatchTheRest)
{
    std::vector<PlotMember> list {
        { uuidNumber (1), "other", "Mystery", 33.0f, -20.0f },
        { uuidNumber (2), "kick", "Kick", 50.0f, -20.0f },
        { uuidNumber (3), "Drums", "Drums", 44.0f, -20.0f },
        { uuidNumber (4), "vocal", "Lead", 50.0f, -20.0f },
    };
    const auto placed = placeByPlot (popVocalForward(), list);
    ASSERT_EQ (placed.size(), 4u);
    EXPECT_EQ (placed[0].uuid, uuidNumber (4)); // vocal: slot 1
    EXPECT_EQ (placed[1].uuid, uuidNumber (2)); // kick: slot 8
    // "others" (x -0.4, 0.4, -0.2, 0.2, 0; z 0.55; width 80), by name: Drums, Mystery.
    EXPECT_EQ (placed[2].uuid, uuidNumber (3));
    EXPECT_EQ (placed[3].uuid, uuidNumber (1));
    EXPECT_NEAR (placed[2].x, -0.4f, 1e-6f);
    EXPECT_NEAR (placed[3].x, 0.4f, 1e-6f);
    EXPECT_NEAR (placed[2].z, 0.55f, 1e-6f);
    EXPECT_EQ (placed[2].width, 80.0f);
}

TEST (PlotPlacement, SlotWithoutWidthKeepsMembersWidth)
{
    Plot plot;
    plot.id = plot.name = "t";
    PlotSlot wide;
    wide.roles = { "pad", "keys" };
    wide.x = { -1.0f, 1.0f };
    wide.z = { 0.9f, 0.3f };
    plot.slots = { wide };
    plot.others.x = { 0.0f };
    plot.others.z = { 0.5f };

    auto list = members ("keys", 3, 42.0f);
    list[1].role = "pad"; // both roles share the one slot
    const auto placed = placeByPlot (plot, list);
    ASSERT_EQ (placed.size(), 3u);
    for (const auto& p : placed)
        EXPECT_EQ (p.width, 42.0f);
    // Two positions for three members: one even row from edge to edge; z per member, the last repeating.
    EXPECT_NEAR (placed[0].x, -1.0f, 1e-6f);
    EXPECT_NEAR (placed[1].x, 0.0f, 1e-6f);
    EXPECT_NEAR (placed[2].x, 1.0f, 1e-6f);
    EXPECT_NEAR (placed[0].z, 0.9f, 1e-6f);
    EXPECT_NEAR (placed[1].z, 0.3f, 1e-6f);
    EXPECT_NEAR (placed[2].z, 0.3f, 1e-6f);
}

TEST (PlotPlacement, ManyRowsStayOnStage)
{
    // Thirty kicks on one position: no spread, so one row of thirty stepping 0.12 apart, clamped.
    const auto kicks = placeByPlot (popVocalForward(), members ("kick", 30));
    ASSERT_EQ (kicks.size(), 30u);
    EXPECT_EQ (kicks.front().x, -1.0f);
    EXPECT_EQ (kicks.back().x, 1.0f);

    // Forty vocals on a narrow pair: forty rows alternating back and forward, within 0.02 .. 0.98.
    const auto vocals = placeByPlot (popVocalForward(), members ("vocal", 40));
    ASSERT_EQ (vocals.size(), 40u);
    for (const auto& p : vocals)
    {
        EXPECT_GE (p.z, 0.02f);
        EXPECT_LE (p.z, 0.98f);
        EXPECT_GE (p.x, -1.0f);
        EXPECT_LE (p.x, 1.0f);
    }

    EXPECT_TRUE (placeByPlot (popVocalForward(), {}).empty());
    EXPECT_TRUE (placeByPlot (Plot {}, {}).empty());
    // A plot nobody validated (empty lists) still places every member.
    EXPECT_EQ (placeByPlot (Plot {}, members ("kick", 3)).size(), 3u);
}
