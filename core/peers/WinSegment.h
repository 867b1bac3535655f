#pragma once
#include "core/peers/TableBus.h"
#include "platform/SharedMemory.h"

#include <string>

namespace sennwick::peers
{
/** What a header check found. */
enum class HeaderCode : std::uint8_t
{
    ok = 0,
    magicZero = 1, // still blank; also the value before any check
    foreignMagic = 2,
    otherVersion = 3,
    otherLayout = 4, // a count or size differs, the object is too small, or it cannot be mapped
};

struct SegmentOptions
{
    std::uint32_t slotCount = layout::kSlotCount;
    std::uint64_t waitMillis = 1000; // for a blank header (and for the creator to size it)
    bool preTouch = true;
};

/** The outcome of WinSegment::open. The step texts name the failing stage of the open. */
struct SegmentStatus
{
    bool ok = false;
    bool created = false;
    bool initialisedAfterWaiting = false;
    int error = 0;          // errno of the failing call; kInvalidDataError for a refused header
    const char* step = "";  // "", "MultiByteToWideChar", "CreateFileMapping", "MapViewOfFile" or "header"
    HeaderCode header = HeaderCode::magicZero;
    std::size_t requestedSize = 0;
};

/** The error a refused header reports. */
inline constexpr int kInvalidDataError = 13;

/** The mapping's name, formed from the layout numbers: "Local\orvn.stg.v2.ea0673bd". */
std::string segmentName();

/** The shared-memory object that stands for a segment name: the part after "Local\" as
    "/<part>.u<uid>", since the object must be private to this user. Empty when the name cannot
    stand for one (empty, too long, a separator, or not UTF-8). */
std::string sharedMemoryName (const std::string& segment);

/** The slot table in a shared-memory object of this user, through which instances in
    different processes see each other. The first opener creates and initialises it; a table of
    another layout is refused and left untouched. */
class WinSegment : public TableBus
{
public:
    WinSegment() noexcept = default;
    ~WinSegment() override;

    const char* name() const noexcept override { return "win-mapping"; }

    /** Opens (or creates) the mapping named name (a segment name, UTF-8) and binds the table
        when its header matches; fills status() either way. */
    bool open (const std::string& name, const SegmentOptions& options);

    /** Unbinds the table and unmaps the view. No other thread may be inside the bus. */
    void close() noexcept;

    const SegmentStatus& status() const noexcept { return segmentStatus; }
    const std::string& segment() const noexcept { return segmentText; }
    /** The mapped view (null when closed), e.g. for reading the header's counters. */
    std::uint8_t* view() const noexcept { return static_cast<std::uint8_t*> (memory.data()); }
    std::size_t viewSize() const noexcept { return memory.size(); }

private:
    platform::SharedMemory memory;
    std::string segmentText;
    SegmentStatus segmentStatus;
};
} // namespace sennwick::peers
