/*
 * Turns a record into a plain Source value, then lets callers read and write its numeric fields by
 * parameter id. sourceFromRecord replaces non-finite floats while copying. Reads and writes by id
 * share one lookup, fieldOf, so both reach the same field. The remaining functions derive a label,
 * a sort rank and distance text.
 */
#include "core/model/Source.h"
#include "core/stage/TrackRoles.h"

#include <cmath>

namespace sennwick::stage
{
namespace
{
float finiteOr (float v, float fallback) noexcept
{
    // NaN and both infinities take the fallback; a finite value passes as it is, even outside its
    // parameter's range.
    return std::isfinite (v) ? v : fallback;
}

/** The role ids as shared strings, so a refresh copies them without allocating. */
const juce::String& roleIdText (std::size_t row)
{
    // Built on the first call and kept; later calls only index it.
    static const auto texts = []
    {
        std::array<juce::String, kNumRoles> t;
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = kRoles[i].id;
        return t;
    }();
    // The row comes from a record, so one past the table's end must land on the "other" entry
    // instead of reading out of bounds.
    return texts[row < texts.size() ? row : (std::size_t) kOtherRoleIndex];
}

} // namespace

Source sourceFromRecord (const MemberRecord& record, bool isOwn)
{
    using Flag = MemberRecord::Flag;
    // A fresh Source supplies the fallbacks, which keeps the defaults in one place, the struct
    // itself.
    const Source defaults;
    Source s;
    s.uuid = record.uuid();
    s.memberId = record.memberId();
    s.processId = record.processId();
    s.isOwn = isOwn;
    s.name = record.trackName();
    s.role = roleIdText (record.roleIndex());
    s.groupName = record.groupName();
    s.roleConfirmed = record.hasFlag (Flag::roleConfirmed);
    s.colour = record.colour();
    s.group = record.group();
    s.x = finiteOr (record.x(), defaults.x);
    s.z = finiteOr (record.z(), defaults.z);
    s.width = finiteOr (record.width(), defaults.width);
    s.aim = finiteOr (record.aim(), defaults.aim);
    s.erTrim = finiteOr (record.erTrim(), defaults.erTrim);
    s.tailTrim = finiteOr (record.tailTrim(), defaults.tailTrim);
    // A record below version 2 gets the default air of 100, whatever its air() would return.
    s.air = record.version() < 2 ? defaults.air : finiteOr (record.air(), defaults.air);
    s.level = finiteOr (record.level(), MemberRecord::kLevelFloorDb);
    for (int b = 0; b < MemberRecord::kNumBands; ++b)
        s.bands[(std::size_t) b] = finiteOr (record.bandLevel (b), MemberRecord::kLevelFloorDb);
    for (int g = 0; g < MemberRecord::kNumGlobals; ++g)
        s.globals[(std::size_t) g] = finiteOr (record.global (g), 0.0f);
    s.globalsStamp = record.globalsStamp();
    s.globalsRevision = record.globalsRevision();
    s.bypassed = record.hasFlag (Flag::bypassed);
    s.monitorActive = record.hasFlag (Flag::monitoring);
    s.reidentified = record.hasFlag (Flag::reidentified);
    s.standalone = record.hasFlag (Flag::standalone);
    s.stereoInput = record.hasFlag (Flag::stereoInput);
    s.startTime = record.startTime();
    return s;
}

int globalParameterIndex (std::string_view id)
{
    // The position found here also indexes Source::globals, so the order of kGlobalIds must match
    // the order in which record.global numbers its values.
    for (std::size_t i = 0; i < MemberRecord::kGlobalIds.size(); ++i)
        if (id == MemberRecord::kGlobalIds[i])
            return (int) i;
    return -1;
}

namespace
{
// The pointer leads into s and lives no longer than s does; null means the id is unknown.
float* fieldOf (Source& s, std::string_view id)
{
    if (id == "x") return &s.x;
    if (id == "z") return &s.z;
    if (id == "width") return &s.width;
    if (id == "aim") return &s.aim;
    if (id == "erTrim") return &s.erTrim;
    if (id == "tailTrim") return &s.tailTrim;
    if (id == "air") return &s.air;
    const auto g = globalParameterIndex (id);
    return g >= 0 ? &s.globals[(std::size_t) g] : nullptr;
}
} // namespace

float sourceParameter (const Source& source, std::string_view id)
{
    // The cast only lets a const source use the shared lookup; nothing is written through the
    // pointer.
    const auto* field = fieldOf (const_cast<Source&> (source), id);
    return field != nullptr ? *field : 0.0f;
}

void setSourceParameter (Source& source, std::string_view id, float value)
{
    // The value is stored as given, without clamping.
    if (auto* field = fieldOf (source, id))
        *field = value;
}

juce::String sourceLabel (const Source& source)
{
    return source.name.isNotEmpty() ? source.name : source.role;
}

int rolePriority (const juce::String& role)
{
    for (std::size_t i = 0; i < kRolePriority.size(); ++i)
        if (role == kRolePriority[i])
            return (int) i;
    // An unlisted role ranks one past the last entry, so in ascending order it follows every
    // listed role.
    return (int) kRolePriority.size();
}

juce::String formatDistance (double metres)
{
    // The decimals are chosen before rounding: 0.999 gives "1.00 m", while 1.0 gives "1.0 m".
    return juce::String (metres, metres < 1.0 ? 2 : 1) + " m";
}
} // namespace sennwick::stage
