#include "core/peers/RecordSanitiser.h"

#include "core/params/ParameterTable.h"
#include "core/stage/TrackRoles.h"

#include <cmath>
#include <cstring>

namespace sennwick::peers
{
using stage::MemberRecord;

namespace
{
    constexpr int kHostFormats = 5; // other, VST3, AU, AAX, standalone
    constexpr float kLevelCeilingDb = 60.0f;
    constexpr std::int32_t kMostMembers = 768;

    /** What a published number may be: its parameter row's range, its default as the value a
        non-finite number becomes, and whether it is whole (an index or a switch). */
    struct Range
    {
        float min, max, fallback;
        bool whole;
    };

    constexpr Range rowRange (std::string_view id) noexcept
    {
        const auto& row = params::kParameterSpecs[(std::size_t) params::parameterIndex (id)];
        return { row.min, row.max, row.defaultValue, row.kind != params::kFloatKind };
    }

    constexpr Range kX = rowRange ("x"), kZ = rowRange ("z"), kWidth = rowRange ("width"), kAim = rowRange ("aim"),
                    kErTrim = rowRange ("erTrim"), kTailTrim = rowRange ("tailTrim"), kAir = rowRange ("air"),
                    kLevel { MemberRecord::kLevelFloorDb, kLevelCeilingDb, MemberRecord::kLevelFloorDb, false };
    // In the record's order of the stage-wide block.
    constexpr Range kGlobals[MemberRecord::kNumGlobals] {
        rowRange ("room"), rowRange ("size"), rowRange ("bright"), rowRange ("amount"),
        rowRange ("seat"), rowRange ("array"), rowRange ("levelLock"), rowRange ("output"),
    };

    float clean (float v, const Range& r) noexcept
    {
        if (! std::isfinite (v))
            return r.fallback;
        v = std::fmin (std::fmax (v, r.min), r.max);
        return r.whole ? std::round (v) : v;
    }

    /** Sets the float at offset to its clean value; true when it changed. */
    bool cleanAt (std::uint8_t* bytes, std::size_t offset, const Range& r) noexcept
    {
        float v;
        std::memcpy (&v, bytes + offset, 4);
        const float c = clean (v, r);
        if (std::memcmp (&v, &c, 4) == 0)
            return false;
        std::memcpy (bytes + offset, &c, 4);
        return true;
    }

    /** Keeps the valid UTF-8 start of a text field and zero-fills the rest; the last byte is
        always zero, so the text ends inside the field. */
    bool cleanText (std::uint8_t* field, std::size_t width) noexcept
    {
        const auto keep = validUtf8Prefix (field, width - 1);
        bool changed = false;
        for (std::size_t i = keep; i < width; ++i)
        {
            changed = changed || field[i] != 0;
            field[i] = 0;
        }
        return changed;
    }
} // namespace

std::size_t validUtf8Prefix (const std::uint8_t* bytes, std::size_t n) noexcept
{
    std::size_t i = 0;
    while (i < n)
    {
        const auto b = bytes[i];
        if (b == 0)
            return i;
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t cp = 0;
        if (b >= 0xc2 && b <= 0xdf) { length = 2; cp = b & 0x1fu; }
        else if (b >= 0xe0 && b <= 0xef) { length = 3; cp = b & 0x0fu; }
        else if (b >= 0xf0 && b <= 0xf4) { length = 4; cp = b & 0x07u; }
        else return i;
        if (i + length > n)
            return i;
        for (std::size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return i;
            cp = (cp << 6) | (bytes[i + k] & 0x3fu);
        }
        const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
        if (overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return i;
        i += length;
    }
    return i;
}

bool sanitiseRecord (MemberRecord& record) noexcept
{
    using O = MemberRecord::Offset;
    auto* bytes = record.data();
    bool changed = false;

    // An unknown role reads as no role, as the stage model reads one.
    if (record.roleIndex() >= stage::kNumRoles)
    {
        record.setRoleIndex (stage::kOtherRoleIndex);
        changed = true;
    }
    if (record.hostFormat() < 0 || record.hostFormat() >= kHostFormats)
    {
        record.setHostFormat (0);
        changed = true;
    }
    const auto seen = record.membersSeen();
    if (seen < 1 || seen > kMostMembers)
    {
        record.setMembersSeen (seen < 1 ? 1 : kMostMembers);
        changed = true;
    }

    changed |= cleanAt (bytes, O::x, kX);
    changed |= cleanAt (bytes, O::z, kZ);
    changed |= cleanAt (bytes, O::width, kWidth);
    changed |= cleanAt (bytes, O::aim, kAim);
    changed |= cleanAt (bytes, O::level, kLevel);
    for (int band = 0; band < MemberRecord::kNumBands; ++band)
        changed |= cleanAt (bytes, O::bandLevels + 4 * static_cast<std::size_t> (band), kLevel);
    for (int g = 0; g < MemberRecord::kNumGlobals; ++g)
        changed |= cleanAt (bytes, O::globals + 4 * static_cast<std::size_t> (g), kGlobals[g]);
    changed |= cleanAt (bytes, O::erTrim, kErTrim);
    changed |= cleanAt (bytes, O::tailTrim, kTailTrim);
    changed |= cleanAt (bytes, O::air, kAir);

    changed |= cleanText (bytes + O::hostName, MemberRecord::kTextFieldWidth);
    changed |= cleanText (bytes + O::trackName, MemberRecord::kTextFieldWidth);
    changed |= cleanText (bytes + O::groupName, MemberRecord::kGroupNameFieldWidth);

    if (changed)
        record.seal();
    return ! changed;
}
} // namespace sennwick::peers
