/*
 * Converts between typed values and a fixed little-endian byte layout, and fills that layout from
 * a document, a parameter reader and the member's inputs. Numeric accessors go through the integer
 * helpers, so the bytes do not depend on the machine's byte order. A record is built first,
 * completed with the fields the builder leaves zero, and sealed last, because the check covers
 * every byte before it. A reader copies the bytes in and tests isValid before relying on any
 * field.
 */
#include "core/stage/MemberRecord.h"
#include "core/stage/TrackRoles.h"
#include "core/stage/Utf8Text.h"
#include "core/stage/Fnv.h"
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace sennwick::stage
{
namespace
{
using O = MemberRecord::Offset;

// Every field starts where the one before it ends, and the record ends with the check.
static_assert (O::version == 0);
static_assert (O::size == O::version + 4);
static_assert (O::uuid == O::size + 4);
static_assert (O::clonedFrom == O::uuid + 16);
static_assert (O::stageId == O::clonedFrom + 16);
static_assert (O::processId == O::stageId + 16);
static_assert (O::reserved60 == O::processId + 4);
static_assert (O::memberId == O::reserved60 + 4);
static_assert (O::startTime == O::memberId + 8);
static_assert (O::publishTime == O::startTime + 8);
static_assert (O::hostFormat == O::publishTime + 8);
static_assert (O::flags == O::hostFormat + 4);
static_assert (O::colour == O::flags + 4);
static_assert (O::roleIndex == O::colour + 4);
static_assert (O::reserved101 == O::roleIndex + 1);
// One role byte and three reserved bytes fill 100 to 103, which puts the floats that follow on
// multiples of four.
static_assert (O::x == O::reserved101 + 3);
static_assert (O::z == O::x + 4);
static_assert (O::width == O::z + 4);
static_assert (O::aim == O::width + 4);
static_assert (O::level == O::aim + 4);
static_assert (O::membersSeen == O::level + 4);
static_assert (O::publishCount == O::membersSeen + 4);
static_assert (O::reserved132 == O::publishCount + 4);
static_assert (O::hostName == O::reserved132 + 32);
static_assert (O::trackName == O::hostName + MemberRecord::kTextFieldWidth);
static_assert (O::bandLevels == O::trackName + MemberRecord::kTextFieldWidth);
static_assert (O::group == O::bandLevels + 4 * MemberRecord::kNumBands);
static_assert (O::reserved396 == O::group + 8);
static_assert (O::globalsStamp == O::reserved396 + 8);
static_assert (O::globalsRevision == O::globalsStamp + 4);
static_assert (O::hostProcessId == O::globalsRevision + 4);
static_assert (O::hostProcessStartTime == O::hostProcessId + 4);
static_assert (O::globals == O::hostProcessStartTime + 8);
static_assert (O::groupName == O::globals + 4 * MemberRecord::kNumGlobals);
static_assert (O::erTrim == O::groupName + MemberRecord::kGroupNameFieldWidth);
static_assert (O::tailTrim == O::erTrim + 4);
static_assert (O::air == O::tailTrim + 4);
static_assert (O::reserved492 == O::air + 4);
// The twelve reserved bytes bring the check to 504, so it covers exactly 63 words and leaves no
// odd bytes for the hash.
static_assert (O::check == O::reserved492 + 12);
static_assert (O::check + 8 == MemberRecord::kSize);
static_assert (O::check % 8 == 0, "the check covers whole 64-bit words");
// Floats travel as their 32-bit patterns, so both ends must share this format.
static_assert (sizeof (float) == 4 && std::numeric_limits<float>::is_iec559);

float atLeastFloor (float dB) noexcept
{
    return (dB >= MemberRecord::kLevelFloorDb) ? dB : MemberRecord::kLevelFloorDb; // NaN fails the test
}
} // namespace

// Copies without judging the content; the source must hold kSize readable bytes.
MemberRecord MemberRecord::fromBytes (const void* source) noexcept
{
    MemberRecord r;
    std::memcpy (r.raw.data(), source, kSize);
    return r;
}

// Starts at the highest byte and shifts it up as lower ones arrive: 00 02 00 00 reads as 512. The
// offset is not range-checked, here or in the other helpers.
std::uint32_t MemberRecord::getU32 (std::size_t offset) const noexcept
{
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | raw[offset + (std::size_t) k];
    return v;
}

std::uint64_t MemberRecord::getU64 (std::size_t offset) const noexcept
{
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k)
        v = (v << 8) | raw[offset + (std::size_t) k];
    return v;
}

float MemberRecord::getF32 (std::size_t offset) const noexcept
{
    return std::bit_cast<float> (getU32 (offset));
}

Uuid MemberRecord::getUuid (std::size_t offset) const noexcept
{
    Uuid u;
    std::memcpy (u.bytes.data(), raw.data() + offset, u.bytes.size());
    return u;
}

void MemberRecord::putU32 (std::size_t offset, std::uint32_t v) noexcept
{
    for (std::size_t k = 0; k < 4; ++k)
        raw[offset + k] = static_cast<std::uint8_t> (v >> (8 * k));
}

void MemberRecord::putU64 (std::size_t offset, std::uint64_t v) noexcept
{
    for (std::size_t k = 0; k < 8; ++k)
        raw[offset + k] = static_cast<std::uint8_t> (v >> (8 * k));
}

void MemberRecord::putF32 (std::size_t offset, float v) noexcept
{
    putU32 (offset, std::bit_cast<std::uint32_t> (v));
}

void MemberRecord::putUuid (std::size_t offset, const Uuid& u) noexcept
{
    std::memcpy (raw.data() + offset, u.bytes.data(), u.bytes.size());
}

juce::String MemberRecord::hostName() const  { return utf8::readField (raw.data() + Offset::hostName, kTextFieldWidth); }
juce::String MemberRecord::trackName() const { return utf8::readField (raw.data() + Offset::trackName, kTextFieldWidth); }
juce::String MemberRecord::groupName() const { return utf8::readField (raw.data() + Offset::groupName, kGroupNameFieldWidth); }

void MemberRecord::setHostName (const juce::String& text)  { utf8::writeField (raw.data() + Offset::hostName, kTextFieldWidth, text); }
void MemberRecord::setTrackName (const juce::String& text) { utf8::writeField (raw.data() + Offset::trackName, kTextFieldWidth, text); }
void MemberRecord::setGroupName (const juce::String& text) { utf8::writeField (raw.data() + Offset::groupName, kGroupNameFieldWidth, text); }

// A band out of range reads as 0 dB, not as the -120 floor, so a caller must not take that result
// for silence.
float MemberRecord::bandLevel (int band) const noexcept
{
    return (band >= 0 && band < kNumBands) ? getF32 (Offset::bandLevels + 4 * (std::size_t) band) : 0.0f;
}

void MemberRecord::setBandLevel (int band, float dB) noexcept
{
    if (band >= 0 && band < kNumBands)
        putF32 (Offset::bandLevels + 4 * (std::size_t) band, atLeastFloor (dB));
}

void MemberRecord::setLevel (float dB) noexcept
{
    putF32 (Offset::level, atLeastFloor (dB));
}

float MemberRecord::global (int index) const noexcept
{
    return (index >= 0 && index < kNumGlobals) ? getF32 (Offset::globals + 4 * (std::size_t) index) : 0.0f;
}

void MemberRecord::setGlobal (int index, float v) noexcept
{
    if (index >= 0 && index < kNumGlobals)
        putF32 (Offset::globals + 4 * (std::size_t) index, v);
}

// Multiplication carries changes only towards higher bits, so the final shift folds the upper half
// back into the lower bits of the check.
std::uint64_t MemberRecord::computeCheck() const noexcept
{
    const auto h = fnvWords64 (raw.data(), Offset::check);
    return h ^ (h >> 29);
}

// Version and size lie inside the checked range and must be written before the check is computed.
// Changing a field afterwards makes the record invalid until it is sealed again.
void MemberRecord::seal() noexcept
{
    putU32 (Offset::version, kVersion);
    putU32 (Offset::size, static_cast<std::uint32_t> (kSize));
    putU64 (Offset::check, computeCheck());
}

// The size test rejects an all-zero record at once. The version is not compared, though altering
// it without a new seal still breaks the check.
bool MemberRecord::isValid() const noexcept
{
    return sizeField() == kSize && check() == computeCheck();
}

std::int32_t MemberRecord::stampInteger (float v) noexcept
{
    // The later cast drops the fraction, so half is added away from zero first: 0.25 becomes 250.5
    // and then 250, -0.25 becomes -250.5 and then -250.
    const float scaled = v >= 0.0f ? v * 1000.0f + 0.5f : v * 1000.0f - 0.5f;
    // Parameters are clamped to their rows, so this only guards against a conversion that
    // would be undefined (NaN, or beyond the 32-bit range).
    if (! (scaled > -2147483648.0f && scaled < 2147483648.0f))
        return std::isnan (scaled) ? 0 : (scaled > 0.0f ? std::numeric_limits<std::int32_t>::max()
                                                        : std::numeric_limits<std::int32_t>::min());
    return static_cast<std::int32_t> (scaled);
}

// Order matters, since each byte is folded into the result of those before it. Negative integers
// enter as their unsigned 32-bit pattern, which keeps the shifts well defined.
std::uint32_t MemberRecord::stampOf (const std::array<float, kNumStamped>& values) noexcept
{
    std::uint32_t h = 0x811c9dc5u;
    for (const auto v : values)
    {
        const auto i = static_cast<std::uint32_t> (stampInteger (v));
        for (int k = 0; k < 4; ++k)
            h = (h ^ ((i >> (8 * k)) & 0xffu)) * 0x01000193u;
    }
    return h;
}

// Reads only the leading globals, so changing levelLock or output leaves the stamp as it was.
std::uint32_t MemberRecord::computeGlobalsStamp() const noexcept
{
    std::array<float, kNumStamped> values {};
    for (int i = 0; i < kNumStamped; ++i)
        values[(std::size_t) i] = global (i);
    return stampOf (values);
}

juce::String globalsStampText (std::uint32_t revision, std::uint32_t stamp)
{
    // Widening the unsigned stamp to 64 bits keeps it positive, so a set top bit adds no leading f
    // digits. Revision 3 with stamp 0xabcd gives "3:abcd".
    return juce::String (revision) + ":" + juce::String::toHexString (static_cast<juce::int64> (stamp));
}

// Reads the document several times without locking, so the caller's lock must last for the whole
// call to keep the fields consistent with each other.
MemberRecord buildPublishedRecord (const StageDocument& document, const PublishInputs& inputs,
                                   const ParameterReader& parameter)
{
    MemberRecord r;
    r.setUuid (document.uuid);
    r.setClonedFrom (document.clonedFrom);
    r.setStageId (document.stageId);
    r.setProcessId (inputs.processId);
    r.setMemberId (inputs.memberId);
    r.setStartTime (inputs.startTime);
    r.setHostFormat (inputs.hostFormat);

    // An empty reader gives 0 for each parameter, where calling it would throw.
    const auto value = [&parameter] (std::string_view id) { return parameter ? parameter (id) : 0.0f; };

    using F = MemberRecord::Flag;
    std::uint32_t flags = F::always;
    if (inputs.reidentified)                         flags |= F::reidentified;
    if (document.roleConfirmed)                      flags |= F::roleConfirmed;
    if (value ("bypass") >= 0.5f)                    flags |= F::bypassed;
    // The choice arrives as a float, so it is rounded before the test: 0.4 counts as 0 and 0.6 as
    // 1.
    if (std::lround (value ("monitor")) != 0)        flags |= F::monitoring;
    if (inputs.standalone)                           flags |= F::standalone;
    if (inputs.stereoInput)                          flags |= F::stereoInput;
    if (inputs.globalsChangedOutside)                flags |= F::globalsChangedOutside;
    if (inputs.restored)                             flags |= F::restored;
    r.setFlags (flags);

    r.setColour (publishedColour (document.colour, document.role, document.uuid));
    // A negative index becomes 0; cast straight to a byte, -1 would be stored as 255.
    r.setRoleIndex (static_cast<std::uint8_t> (juce::jmax (0, stage::roleIndex (document.role))));

    r.setX (value ("x"));
    r.setZ (value ("z"));
    r.setWidth (value ("width"));
    r.setAim (value ("aim"));
    r.setErTrim (value ("erTrim"));
    r.setTailTrim (value ("tailTrim"));
    r.setAir (value ("air"));
    // Slots follow the order of kGlobalIds, which must match Global::Index and keep the stamped
    // values first.
    for (int i = 0; i < MemberRecord::kNumGlobals; ++i)
        r.setGlobal (i, value (MemberRecord::kGlobalIds[(std::size_t) i]));

    r.setLevel (inputs.level);
    for (int b = 0; b < MemberRecord::kNumBands; ++b)
        r.setBandLevel (b, inputs.bandLevels[(std::size_t) b]);
    r.setMembersSeen (inputs.membersSeen);
    // The count is unsigned, so it wraps to 0 after its maximum; compare counts for difference
    // rather than size.
    r.setPublishCount (inputs.previousPublishCount + 1);

    r.setHostName (inputs.hostName);
    r.setTrackName (document.name);
    r.setGroup (document.group);
    r.setGroupName (document.groupName);

    // Computed from the record's own bytes, so it has to come after the loop that stores the
    // globals; earlier it would stamp zeros.
    r.setGlobalsStamp (r.computeGlobalsStamp());
    r.setGlobalsRevision (inputs.globalsRevision);
    // The size field is still zero here, so isValid fails until the record is sealed.
    return r;
}
} // namespace sennwick::stage
