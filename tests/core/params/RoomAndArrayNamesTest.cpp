#include "core/params/ParameterText.h"
#include "engine/ListenerArray.h"
#include "engine/RoomCatalogue.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

// The host shows the room and array parameters by the names of the parameter layer's choice
// tables, and the engine's catalogue names the rooms and arrays those indices load. The
// parameter layer includes nothing of the engine, so the names are written twice; this ties
// the copies together.

using namespace sennwick;

namespace
{
struct NameTable
{
    const char* parameter;
    std::span<const char* const> choices; // core/params
    std::vector<const char*> catalogue;   // engine, by index
};

std::vector<NameTable> nameTables()
{
    std::vector<const char*> rooms, arrays;
    for (const auto& room : engine::kRoomSpecs)
        rooms.push_back (room.name);
    for (const auto& array : engine::kArraySpecs)
        arrays.push_back (array.name);
    return { { "room", params::kRoomChoices, rooms }, { "array", params::kArrayChoices, arrays } };
}
} // namespace

TEST (RoomAndArrayNames, ChoiceTablesNameTheEnginesCatalogueInIndexOrder)
{
    for (const auto& table : nameTables())
    {
        ASSERT_LE (table.catalogue.size(), table.choices.size()) << table.parameter;
        for (std::size_t i = 0; i < table.choices.size(); ++i)
        {
            // Beyond the catalogue a slot stays unnamed, so no index names a room the engine lacks.
            const char* const expected = i < table.catalogue.size() ? table.catalogue[i] : "";
            EXPECT_STREQ (table.choices[i], expected) << table.parameter << " " << i;
        }
    }
}

TEST (RoomAndArrayNames, HostTextOfEachIndexIsTheCatalogueName)
{
    for (const auto& table : nameTables())
        for (std::size_t i = 0; i < table.catalogue.size(); ++i)
            EXPECT_EQ (params::intParameterText (table.parameter, int (i)), juce::String (table.catalogue[i]))
                << table.parameter << " " << i;
}
