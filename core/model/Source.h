#pragma once
#include "core/stage/MemberRecord.h"
#include "core/stage/Uuid.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace sennwick::stage
{
/** One track on the stage as the model and the views see it. A plain value; values keep the
    parameters' own units: x -1 .. 1, z 0 .. 1, width, aim and air in percent, trims in dB. */
struct Source
{
    Uuid uuid;
    std::uint64_t memberId = 0;
    std::uint32_t processId = 0;
    bool isOwn = false;            ///< the source that is this instance
    juce::String name;
    juce::String role;             ///< a role id; "other" for an index the table does not hold
    juce::String groupName;
    bool roleConfirmed = false;
    std::uint32_t colour = 0;      ///< ARGB
    std::uint64_t group = 0;
    float x = 0.0f;
    float z = 0.1f;
    float width = 100.0f;
    float aim = 0.0f;
    float erTrim = 0.0f;
    float tailTrim = 0.0f;
    float air = 100.0f;
    float level = -120.0f;         ///< dB
    std::array<float, MemberRecord::kNumBands> bands {};   ///< dB
    std::array<float, MemberRecord::kNumGlobals> globals {}; ///< room, size, bright, amount, seat, array, levelLock, output
    std::uint32_t globalsStamp = 0;
    std::uint32_t globalsRevision = 0;
    bool bypassed = false;
    bool monitorActive = false;    ///< the source's monitor mode is not Normal
    bool reidentified = false;
    bool standalone = false;
    bool stereoInput = true;
    std::uint64_t startTime = 0;   ///< wall-clock ms
};

/** The source a record describes. Numbers that are not finite take the field's default (level
    and band levels the -120 dB floor), so nothing downstream sorts or indexes by them. */
Source sourceFromRecord (const MemberRecord& record, bool isOwn);

/** The source's value of a parameter: x, z, width, aim, erTrim, tailTrim and air from their
    fields, the eight globals from globals; 0 for any other id. */
float sourceParameter (const Source& source, std::string_view id);

/** Writes the value where sourceParameter reads it; any other id changes nothing. */
void setSourceParameter (Source& source, std::string_view id, float value);

/** "room" 0, "size" 1, "bright" 2, "amount" 3, "seat" 4, "array" 5, "levelLock" 6,
    "output" 7; -1 for any other id. */
int globalParameterIndex (std::string_view id);

/** The source's name, or its role when it has none. */
juce::String sourceLabel (const Source& source);

/** The role's place in kRolePriority (0 stays first when two collide); 18 when not there. */
int rolePriority (const juce::String& role);

/** Metres as text: two decimals below 1, one from 1 up, then " m" ("0.45 m", "3.0 m"). */
juce::String formatDistance (double metres);
} // namespace sennwick::stage
