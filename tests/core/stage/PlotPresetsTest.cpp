/*
 * Checks the plot reader on the built-in plots, on whole documents given to parsePlot as text, and
 * on single slot objects given to readPlotSlot. The built-in tests pin the order and numbers of
 * the plots, and both tables address a plot by its index, so that order has to hold before any row
 * means anything. The text tests splice one odd piece into an otherwise valid document, so a
 * refusal can be traced to that piece. Range clamping is tested on the slot alone, because a
 * number out of range is corrected there and does not cause a refusal.
 */
#include "core/stage/Plot.h"
#include "core/stage/PlotPresets.h"
#include "core/stage/TrackRoles.h"
#include <PlotData.h>
#include <gtest/gtest.h>
#include <set>

using namespace sennwick::stage;

namespace
{
/** A valid format-1 document with the given slot objects and "others" object spliced in. */
juce::String document (const juce::String& slots, const juce::String& others = "{ \"x\": [0], \"z\": 0.5 }",
                       const juce::String& head = "\"format\": 1, \"id\": \"t\", \"name\": \"T\"")
{
    // The pieces go in verbatim. A comma follows head, so head must hold at least one key, while
    // slots may be empty and then gives an empty array.
    return "{ " + head + ", \"slots\": [" + slots + "], \"others\": " + others + " }";
}

// Reads one slot object without a surrounding document. Roles are not needed here: readPlotSlot
// accepts a slot without them, and it is parsePlot that refuses such a slot in the slots array.
PlotSlot slotOf (const juce::String& json)
{
    PlotSlot slot;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a slot. After a failed read the caller goes on with whatever the slot
    // holds.
    EXPECT_TRUE (readPlotSlot (juce::JSON::parse (json), slot)) << json;
    return slot;
}
} // namespace

TEST (PlotPresets, EightBuiltInPlotsInFileNameOrder)
{
    const auto plots = loadPlotPresets();
    const char* ids[] = { "club-edm", "hiphop-vocal-up-808-center", "jazz-trio", "orchestra",
                          "pop-vocal-forward", "rock-band", "singer-songwriter", "wide-pop-wall" };
    const char* names[] = { "Club EDM", "Hip-hop: vocal up, 808 center", "Jazz trio", "Orchestra",
                            "Pop: vocal forward", "Rock band", "Singer-songwriter", "Wide pop wall" };
    // Must stop the test here, since the loop reads plots[0] to plots[7] unchecked.
    ASSERT_EQ (plots.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (ids[i]);
        const auto& plot = plots[i];
        EXPECT_EQ (plot.id, ids[i]);
        EXPECT_EQ (plot.name, names[i]);
        EXPECT_TRUE (plot.description.isNotEmpty());

        // 17 slots of one role each: every role but "other", once.
        ASSERT_EQ (plot.slots.size(), 17u);
        // A set drops repeats, so 17 slots with 17 distinct roles means that no role is used
        // twice. Two kick slots, for example, would leave 16.
        std::set<juce::String> roles;
        for (const auto& slot : plot.slots)
        {
            ASSERT_EQ (slot.roles.size(), 1u);
            roles.insert (slot.roles[0]);
            EXPECT_EQ (slot.z.size(), 1u);
            // A slot that states no width reads as -1, so this also requires that each built-in
            // slot states one.
            EXPECT_GE (slot.width, 0.0f);
            // Trims belong to the vocal slot alone, and a trim key on another slot would set the
            // flag there too.
            EXPECT_EQ (slot.hasTrims, slot.roles[0] == "vocal");
            if (slot.roles[0] == "vocal")
            {
                EXPECT_EQ (slot.erTrim, -6.0f);
                EXPECT_EQ (slot.tailTrim, 4.0f);
            }
        }
        EXPECT_EQ (roles.size(), 17u);
        EXPECT_EQ (roles.count ("other"), 0u);
        // The others slot takes whatever no slot names, so it lists no roles of its own.
        EXPECT_TRUE (plot.others.roles.empty());
        EXPECT_GE (plot.others.width, 0.0f);
        EXPECT_FALSE (plot.others.hasTrims);
    }
}

TEST (PlotPresets, BuiltInRowsMatchTheirTables)
{
    const auto plots = loadPlotPresets();
    ASSERT_EQ (plots.size(), 8u);

    struct Row
    {
        size_t plot;
        size_t slot; // 17: others
        const char* role;
        std::vector<float> x;
        float z;
        float width;
    };
    const Row rows[] = {
        { 0, 0, "kick", { 0.0f }, 0.1f, 20 },
        { 0, 4, "lead", { 0.0f, -0.3f, 0.3f }, 0.25f, 80 },
        { 0, 17, "", { -0.4f, 0.4f, 0.0f }, 0.5f, 80 },
        { 1, 7, "bgv", { -0.5f, 0.5f, -0.65f, 0.65f }, 0.35f, 60 },
        { 1, 14, "fx", { -0.8f, 0.8f }, 0.92f, 100 },
        { 2, 0, "keys", { -0.45f, -0.25f }, 0.35f, 90 },
        { 2, 17, "", { -0.2f, 0.2f, 0.0f }, 0.45f, 70 },
        { 3, 1, "strings", { -0.7f, -0.35f, 0.35f, 0.7f, 0.0f }, 0.28f, 90 },
        { 4, 0, "vocal", { 0.0f, 0.12f }, 0.1f, 60 },
        { 4, 1, "bgv", { -0.55f, 0.55f, -0.35f, 0.35f }, 0.42f, 70 },
        { 4, 3, "guitar", { -0.6f, 0.6f }, 0.4f, 70 },
        { 4, 7, "kick", { 0.0f }, 0.62f, 40 },
        { 4, 17, "", { -0.4f, 0.4f, -0.2f, 0.2f, 0.0f }, 0.55f, 80 },
        { 5, 2, "guitar", { -0.65f, 0.65f, -0.45f, 0.45f }, 0.35f, 70 },
        { 6, 1, "guitar", { 0.22f, -0.3f }, 0.12f, 60 },
        { 7, 16, "fx", { -0.95f, 0.95f }, 0.9f, 100 },
        { 7, 17, "", { -0.6f, 0.6f, 0.0f }, 0.5f, 90 },
    };
    for (const auto& r : rows)
    {
        const auto& plot = plots[r.plot];
        // Slot indices run from 0 to 16, so 17 is free to mean others. It must be tested before
        // indexing, because slots[17] is past the end. The row { 4, 17 } thus reads
        // plots[4].others.
        const auto& slot = r.slot == 17 ? plot.others : plot.slots[r.slot];
        SCOPED_TRACE (plot.id + " " + juce::String ((int) r.slot));
        // The role list of others is empty, so roles[0] may be read for real slots only.
        if (r.slot != 17)
        {
            EXPECT_EQ (slot.roles[0], r.role);
        }
        // Exact comparison works because nothing is computed: both sides are the same decimal
        // narrowed to float. The order counts as well, since members take the positions in list
        // order.
        EXPECT_EQ (slot.x, r.x);
        EXPECT_EQ (slot.z, std::vector<float> { r.z });
        EXPECT_EQ (slot.width, r.width);
    }
}

TEST (PlotPresets, ResourcesAreFoundByName)
{
    int size = 0;
    // The resource name is the file name with its hyphens dropped and the dot turned into an
    // underscore.
    EXPECT_NE (PlotData::getNamedResource ("popvocalforward_json", size), nullptr);
    EXPECT_GT (size, 0);
    // size still holds the positive count from the lookup above, so the zero that follows shows
    // that a failed lookup overwrites it.
    EXPECT_EQ (PlotData::getNamedResource ("popvocalforward.json", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (PlotData::getNamedResource ("", size), nullptr);
}

TEST (PlotPresets, RejectionTable)
{
    // A valid slot for the rows that vary something else, so that the slot cannot be the cause of
    // their refusal.
    const auto slot = juce::String ("{ \"roles\": [\"kick\"], \"x\": [0], \"z\": 0.5 }");
    struct Case
    {
        const char* what;
        juce::String json;
        bool accepted;
    };
    // Missing or mistyped slots count as an empty list, but others is required. x has to be an
    // array, while z may be a number or an array. Numbers given as text are not converted. One bad
    // slot refuses the whole document instead of being dropped, and roles are checked in slots but
    // ignored in others.
    const Case cases[] = {
        { "valid", document (slot), true },
        { "no slots at all", document (""), true },
        { "slots not an array", "{ \"format\": 1, \"id\": \"t\", \"name\": \"T\", \"slots\": 3, \"others\": { \"x\": [0], \"z\": 0 } }", true },
        { "format 2", document (slot, "{ \"x\": [0], \"z\": 0.5 }", "\"format\": 2, \"id\": \"t\", \"name\": \"T\""), false },
        { "format as text", document (slot, "{ \"x\": [0], \"z\": 0.5 }", "\"format\": \"1\", \"id\": \"t\", \"name\": \"T\""), false },
        { "format missing", document (slot, "{ \"x\": [0], \"z\": 0.5 }", "\"id\": \"t\", \"name\": \"T\""), false },
        { "not JSON", "{ \"format\": 1, ", false },
        { "not an object", "[1, 2, 3]", false },
        { "empty text", "", false },
        { "id empty", document (slot, "{ \"x\": [0], \"z\": 0.5 }", "\"format\": 1, \"id\": \"\", \"name\": \"T\""), false },
        { "name missing", document (slot, "{ \"x\": [0], \"z\": 0.5 }", "\"format\": 1, \"id\": \"t\""), false },
        { "x a number", document ("{ \"roles\": [\"kick\"], \"x\": 0.5, \"z\": 0.5 }"), false },
        { "x empty", document ("{ \"roles\": [\"kick\"], \"x\": [], \"z\": 0.5 }"), false },
        { "z missing", document ("{ \"roles\": [\"kick\"], \"x\": [0] }"), false },
        { "z text", document ("{ \"roles\": [\"kick\"], \"x\": [0], \"z\": \"0.5\" }"), false },
        { "z array", document ("{ \"roles\": [\"kick\"], \"x\": [0], \"z\": [0.5, 0.6] }"), true },
        { "no roles", document ("{ \"x\": [0], \"z\": 0.5 }"), false },
        { "empty roles", document ("{ \"roles\": [], \"x\": [0], \"z\": 0.5 }"), false },
        { "unknown role", document ("{ \"roles\": [\"drums\"], \"x\": [0], \"z\": 0.5 }"), false },
        { "role in wrong case", document ("{ \"roles\": [\"Kick\"], \"x\": [0], \"z\": 0.5 }"), false },
        { "second role unknown", document ("{ \"roles\": [\"kick\", \"drums\"], \"x\": [0], \"z\": 0.5 }"), false },
        { "slot not an object", document ("[1]"), false },
        { "later slot invalid", document (slot + ", { \"roles\": [\"bass\"], \"x\": [0] }"), false },
        { "others missing", "{ \"format\": 1, \"id\": \"t\", \"name\": \"T\", \"slots\": [] }", false },
        { "others invalid", document (slot, "{ \"x\": [0] }"), false },
        { "others without roles", document (slot, "{ \"x\": [0, 1], \"z\": 0.5, \"width\": 80 }"), true },
        { "others naming an unknown role", document (slot, "{ \"roles\": [\"drums\"], \"x\": [0], \"z\": 0.5 }"), true },
        { "unknown keys ignored", "{ \"format\": 1, \"id\": \"t\", \"name\": \"T\", \"colour\": 3, \"others\": { \"x\": [0], \"z\": 0 } }", true },
    };
    // Only acceptance is compared here; the values that come out are covered by the other tests.
    for (const auto& c : cases)
        EXPECT_EQ (parsePlot (c.json).has_value(), c.accepted) << c.what << ": " << c.json;
}

TEST (PlotPresets, SlotClampTable)
{
    struct Case
    {
        const char* json;
        std::vector<float> x, z;
        float width;
        bool hasTrims;
        float erTrim, tailTrim;
    };
    // x is held to -1..1, z to 0..1 and width to 0..100. A missing width gives -1, which stays
    // distinct from a stated -5 clamped to 0. Either trim sets hasTrims and leaves the absent one
    // at 0: erTrim -40 becomes -30, and tailTrim 9 becomes 6. The number 1e999 overflows to
    // infinity and ends at the nearer limit.
    const Case cases[] = {
        { "{ \"x\": [2, -3], \"z\": 0.5 }", { 1, -1 }, { 0.5f }, -1, false, 0, 0 },
        { "{ \"x\": [0], \"z\": [-1, 0.25, 7] }", { 0 }, { 0, 0.25f, 1 }, -1, false, 0, 0 },
        { "{ \"x\": [0], \"z\": 0.5, \"width\": 250 }", { 0 }, { 0.5f }, 100, false, 0, 0 },
        { "{ \"x\": [0], \"z\": 0.5, \"width\": -5 }", { 0 }, { 0.5f }, 0, false, 0, 0 },
        { "{ \"x\": [0], \"z\": 0.5, \"erTrim\": -40 }", { 0 }, { 0.5f }, -1, true, -30, 0 },
        { "{ \"x\": [0], \"z\": 0.5, \"tailTrim\": 9 }", { 0 }, { 0.5f }, -1, true, 0, 6 },
        { "{ \"x\": [0], \"z\": 0.5, \"erTrim\": -6, \"tailTrim\": 4 }", { 0 }, { 0.5f }, -1, true, -6, 4 },
        { "{ \"x\": [1e999], \"z\": -1e999 }", { 1 }, { 0 }, -1, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto slot = slotOf (c.json);
        SCOPED_TRACE (c.json);
        EXPECT_EQ (slot.x, c.x);
        EXPECT_EQ (slot.z, c.z);
        EXPECT_EQ (slot.width, c.width);
        EXPECT_EQ (slot.hasTrims, c.hasTrims);
        EXPECT_EQ (slot.erTrim, c.erTrim);
        EXPECT_EQ (slot.tailTrim, c.tailTrim);
    }

    PlotSlot slot;
    // Neither text nor an empty var is an object, so there are no keys to read.
    EXPECT_FALSE (readPlotSlot (juce::var ("text"), slot));
    EXPECT_FALSE (readPlotSlot (juce::var(), slot));
    // An empty z list is refused just like an empty x list, so an accepted slot has at least one
    // of each.
    EXPECT_FALSE (readPlotSlot (juce::JSON::parse ("{ \"x\": [0], \"z\": [] }"), slot));
}
