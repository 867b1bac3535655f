#pragma once
#include "core/stage/StageDocument.h"
#include "core/stage/Uuid.h"
#include <juce_core/juce_core.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace sennwick::stage
{
/** The fixed 512-byte record an instance publishes into its slot of the shared table.

    Instances built separately, in different processes, exchange it byte for byte, so it is
    kept as raw little-endian bytes and every field is read and written through an accessor at
    its fixed offset; the struct is never laid over the bytes. Texts are UTF-8, cut at a
    character boundary when written and validated when read, never past their field.

    A plain value with no lock of its own; its owner decides who may touch it. */
class MemberRecord
{
public:
    static constexpr std::size_t kSize = 512;
    static constexpr std::uint32_t kVersion = 2;
    static constexpr int kNumBands = 40;
    static constexpr int kNumGlobals = 8;  ///< room, size, bright, amount, seat, array, levelLock, output
    static constexpr int kNumStamped = 6;  ///< the first six globals enter the stamp

    /** Where each global stands among the eight. */
    struct Global
    {
        enum Index : std::size_t { room, size, bright, amount, seat, array, levelLock, output };
    };

    /** The parameter each global carries, in that order. */
    static constexpr std::array<std::string_view, kNumGlobals> kGlobalIds {
        "room", "size", "bright", "amount", "seat", "array", "levelLock", "output",
    };
    static constexpr float kLevelFloorDb = -120.0f;

    /** Byte offsets of the fields. */
    struct Offset
    {
        static constexpr std::size_t version = 0, size = 4, uuid = 8, clonedFrom = 24, stageId = 40,
                                     processId = 56, reserved60 = 60, memberId = 64, startTime = 72,
                                     publishTime = 80, hostFormat = 88, flags = 92, colour = 96,
                                     roleIndex = 100, reserved101 = 101, x = 104, z = 108, width = 112,
                                     aim = 116, level = 120, membersSeen = 124, publishCount = 128,
                                     reserved132 = 132, hostName = 164, trackName = 196, bandLevels = 228,
                                     group = 388, reserved396 = 396, globalsStamp = 404,
                                     globalsRevision = 408, hostProcessId = 412, hostProcessStartTime = 416,
                                     globals = 424, groupName = 456, erTrim = 480, tailTrim = 484, air = 488,
                                     reserved492 = 492, check = 504;
    };
    static constexpr std::size_t kTextFieldWidth = 32;      ///< host and track name: 31 bytes + zero
    static constexpr std::size_t kGroupNameFieldWidth = 24; ///< group name: 23 bytes + zero

    /** Bits of the flags field. 0x02, 0x04 and 0x10 are never set. */
    struct Flag
    {
        static constexpr std::uint32_t reidentified = 0x01;     ///< took a new uuid after a copy was found
        static constexpr std::uint32_t always = 0x08;
        static constexpr std::uint32_t roleConfirmed = 0x20;
        static constexpr std::uint32_t bypassed = 0x40;
        static constexpr std::uint32_t monitoring = 0x80;       ///< "monitor" is not Normal
        static constexpr std::uint32_t standalone = 0x100;
        static constexpr std::uint32_t foreign = 0x200;         ///< never set here; kept out of the stage like a standalone
        static constexpr std::uint32_t stereoInput = 0x400;
        static constexpr std::uint32_t globalsChangedOutside = 0x800; ///< stage-wide settings changed by the host < 2000 ms ago
        static constexpr std::uint32_t restored = 0x1000;       ///< state restored < 3000 ms ago
    };

    /** All 512 bytes zero. */
    MemberRecord() noexcept = default;

    /** A record holding a copy of 512 bytes. */
    static MemberRecord fromBytes (const void* data) noexcept;

    const std::array<std::uint8_t, kSize>& bytes() const noexcept { return raw; }
    std::uint8_t* data() noexcept { return raw.data(); }

    //==========================================================================
    std::uint32_t version() const noexcept            { return getU32 (Offset::version); }
    std::uint32_t sizeField() const noexcept          { return getU32 (Offset::size); }
    Uuid uuid() const noexcept                        { return getUuid (Offset::uuid); }
    Uuid clonedFrom() const noexcept                  { return getUuid (Offset::clonedFrom); }
    Uuid stageId() const noexcept                     { return getUuid (Offset::stageId); }
    std::uint32_t processId() const noexcept          { return getU32 (Offset::processId); }
    std::uint64_t memberId() const noexcept           { return getU64 (Offset::memberId); }
    std::uint64_t startTime() const noexcept          { return getU64 (Offset::startTime); }
    std::uint64_t publishTime() const noexcept        { return getU64 (Offset::publishTime); }
    std::int32_t hostFormat() const noexcept          { return (std::int32_t) getU32 (Offset::hostFormat); }
    std::uint32_t flags() const noexcept              { return getU32 (Offset::flags); }
    bool hasFlag (std::uint32_t bit) const noexcept   { return (flags() & bit) != 0; }
    std::uint32_t colour() const noexcept             { return getU32 (Offset::colour); }
    std::uint8_t roleIndex() const noexcept           { return raw[Offset::roleIndex]; }
    float x() const noexcept                          { return getF32 (Offset::x); }
    float z() const noexcept                          { return getF32 (Offset::z); }
    float width() const noexcept                      { return getF32 (Offset::width); }
    float aim() const noexcept                        { return getF32 (Offset::aim); }
    float level() const noexcept                      { return getF32 (Offset::level); }
    std::int32_t membersSeen() const noexcept         { return (std::int32_t) getU32 (Offset::membersSeen); }
    std::uint32_t publishCount() const noexcept       { return getU32 (Offset::publishCount); }
    juce::String hostName() const;
    juce::String trackName() const;
    float bandLevel (int band) const noexcept;
    std::uint64_t group() const noexcept              { return getU64 (Offset::group); }
    std::uint32_t globalsStamp() const noexcept       { return getU32 (Offset::globalsStamp); }
    std::uint32_t globalsRevision() const noexcept    { return getU32 (Offset::globalsRevision); }
    std::uint32_t hostProcessId() const noexcept      { return getU32 (Offset::hostProcessId); }
    std::uint64_t hostProcessStartTime() const noexcept { return getU64 (Offset::hostProcessStartTime); }
    float global (int index) const noexcept;
    juce::String groupName() const;
    float erTrim() const noexcept                     { return getF32 (Offset::erTrim); }
    float tailTrim() const noexcept                   { return getF32 (Offset::tailTrim); }
    float air() const noexcept                        { return getF32 (Offset::air); }
    std::uint64_t check() const noexcept              { return getU64 (Offset::check); }

    //==========================================================================
    void setUuid (const Uuid& u) noexcept                 { putUuid (Offset::uuid, u); }
    void setClonedFrom (const Uuid& u) noexcept           { putUuid (Offset::clonedFrom, u); }
    void setStageId (const Uuid& u) noexcept              { putUuid (Offset::stageId, u); }
    void setProcessId (std::uint32_t v) noexcept          { putU32 (Offset::processId, v); }
    void setMemberId (std::uint64_t v) noexcept           { putU64 (Offset::memberId, v); }
    void setStartTime (std::uint64_t v) noexcept          { putU64 (Offset::startTime, v); }
    void setPublishTime (std::uint64_t v) noexcept        { putU64 (Offset::publishTime, v); }
    void setHostFormat (std::int32_t v) noexcept          { putU32 (Offset::hostFormat, (std::uint32_t) v); }
    void setFlags (std::uint32_t v) noexcept              { putU32 (Offset::flags, v); }
    void setColour (std::uint32_t argb) noexcept          { putU32 (Offset::colour, argb); }
    void setRoleIndex (std::uint8_t v) noexcept           { raw[Offset::roleIndex] = v; }
    void setX (float v) noexcept                          { putF32 (Offset::x, v); }
    void setZ (float v) noexcept                          { putF32 (Offset::z, v); }
    void setWidth (float v) noexcept                      { putF32 (Offset::width, v); }
    void setAim (float v) noexcept                        { putF32 (Offset::aim, v); }
    /** The track level in dB, never below -120 (a NaN gives -120). */
    void setLevel (float dB) noexcept;
    void setMembersSeen (std::int32_t v) noexcept         { putU32 (Offset::membersSeen, (std::uint32_t) v); }
    void setPublishCount (std::uint32_t v) noexcept       { putU32 (Offset::publishCount, v); }
    /** Cut to 31 bytes at a character boundary. */
    void setHostName (const juce::String& text);
    /** Cut to 31 bytes at a character boundary. */
    void setTrackName (const juce::String& text);
    /** One band level in dB, never below -120 (a NaN gives -120). An index out of range is ignored. */
    void setBandLevel (int band, float dB) noexcept;
    void setGroup (std::uint64_t v) noexcept              { putU64 (Offset::group, v); }
    void setGlobalsStamp (std::uint32_t v) noexcept       { putU32 (Offset::globalsStamp, v); }
    void setGlobalsRevision (std::uint32_t v) noexcept    { putU32 (Offset::globalsRevision, v); }
    void setHostProcessId (std::uint32_t v) noexcept      { putU32 (Offset::hostProcessId, v); }
    void setHostProcessStartTime (std::uint64_t v) noexcept { putU64 (Offset::hostProcessStartTime, v); }
    /** An index out of range is ignored. */
    void setGlobal (int index, float v) noexcept;
    /** Cut to 23 bytes at a character boundary. */
    void setGroupName (const juce::String& text);
    void setErTrim (float v) noexcept                     { putF32 (Offset::erTrim, v); }
    void setTailTrim (float v) noexcept                   { putF32 (Offset::tailTrim, v); }
    void setAir (float v) noexcept                        { putF32 (Offset::air, v); }

    //==========================================================================
    /** Stores version 2 and size 512, then the check over bytes 0 .. 503. */
    void seal() noexcept;

    /** The check the seal would store for the current bytes 0 .. 503. */
    std::uint64_t computeCheck() const noexcept;

    /** True when the size field is 512 and the stored check matches. Readers drop anything else. */
    bool isValid() const noexcept;

    /** The stamp of the first six globals as they stand in this record. */
    std::uint32_t computeGlobalsStamp() const noexcept;

    /** The 32-bit FNV-1a of the six stage-wide values (room, size, bright, amount, seat, array),
        each taken as round (v * 1000), halves away from zero, in single precision, as four
        little-endian bytes. */
    static std::uint32_t stampOf (const std::array<float, kNumStamped>& values) noexcept;

    /** The one value in a stamp for v: v * 1000 rounded, halves away from zero. */
    static std::int32_t stampInteger (float v) noexcept;

    friend bool operator== (const MemberRecord&, const MemberRecord&) = default;

private:
    std::array<std::uint8_t, kSize> raw {};

    std::uint32_t getU32 (std::size_t offset) const noexcept;
    std::uint64_t getU64 (std::size_t offset) const noexcept;
    float getF32 (std::size_t offset) const noexcept;
    Uuid getUuid (std::size_t offset) const noexcept;
    void putU32 (std::size_t offset, std::uint32_t v) noexcept;
    void putU64 (std::size_t offset, std::uint64_t v) noexcept;
    void putF32 (std::size_t offset, float v) noexcept;
    void putUuid (std::size_t offset, const Uuid& u) noexcept;
};

/** The text a document keeps of the last published stage-wide settings: the decimal revision,
    ":", and the stamp in lower-case hex without leading zeros. */
juce::String globalsStampText (std::uint32_t revision, std::uint32_t stamp);

/** What the publish step takes from the member and its host, besides the document and the
    parameters. The defaults are those of a member that has not been analysed or counted yet. */
struct PublishInputs
{
    std::uint32_t processId = 0;
    std::uint64_t memberId = 0;
    std::uint64_t startTime = 0;       ///< wall-clock ms since 1970
    std::int32_t hostFormat = 0;       ///< VST3 1, AU 2, AAX 3, standalone 4, other 0
    juce::String hostName;
    bool reidentified = false;
    bool standalone = false;
    bool stereoInput = false;
    bool globalsChangedOutside = false;
    bool restored = false;
    float level = MemberRecord::kLevelFloorDb;
    std::array<float, MemberRecord::kNumBands> bandLevels {};
    std::int32_t membersSeen = 1;
    std::uint32_t previousPublishCount = 0;
    std::uint32_t globalsRevision = 0;
};

/** A parameter's current value in its own units by id; 0 for an id it does not know. */
using ParameterReader = std::function<float (std::string_view id)>;

/** Builds the record of a publish: every field the member fills, from the document (uuid,
    clonedFrom, stageId, published colour, role index, track name, group, group name, role
    confirmed), the parameters (position, width, aim, trims, air, the eight globals, bypass and
    monitor flags) and the inputs; the globals stamp is computed from the globals. The hub's
    fields (publish time, host process) and the seal are left zero. Called under the document
    lock by the caller. */
MemberRecord buildPublishedRecord (const StageDocument& document, const PublishInputs& inputs,
                                   const ParameterReader& parameter);
} // namespace sennwick::stage
