#pragma once
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

/** The fixed binary layout of a slot table: a header followed by slots, each with its record
    and its mailbox. Every shared field is reached through these offsets; the words are
    accessed atomically through std::atomic_ref (see sharedWord). */
namespace sennwick::peers::layout
{
static_assert (std::endian::native == std::endian::little, "the table is little-endian");

inline constexpr std::uint32_t kFormatVersion = 2;
inline constexpr std::uint32_t kRecordSize = 512;
inline constexpr std::uint32_t kCommandSize = 56;
inline constexpr std::uint32_t kMailboxCells = 32;
inline constexpr std::uint32_t kSlotCount = 256;
inline constexpr std::uint32_t kSlotSize = 4928;
inline constexpr std::uint32_t kHeaderSize = 256;
inline constexpr std::uint32_t kCacheLine = 64;
inline constexpr std::uint32_t kCellSize = 128;

/** The nine numbers that define the format, in this order; they also name the mapping. */
inline constexpr std::array<std::uint64_t, 9> kPeerLayout { kFormatVersion, kRecordSize, kCommandSize, kMailboxCells,
                                                            kSlotCount, kSlotSize, kHeaderSize, kCacheLine, kCellSize };

inline constexpr std::size_t tableBytes (std::uint32_t slotCount) noexcept { return kHeaderSize + std::size_t { slotCount } * kSlotSize; }
static_assert (tableBytes (256) == 1'261'824);

/** "ORVNSTG1" as a little-endian word: the eight ASCII bytes in order. */
inline constexpr std::uint64_t kMagic = 0x314754534e56524full;
static_assert (kMagic == (std::uint64_t { 'O' } | std::uint64_t { 'R' } << 8 | std::uint64_t { 'V' } << 16 | std::uint64_t { 'N' } << 24
                          | std::uint64_t { 'S' } << 32 | std::uint64_t { 'T' } << 40 | std::uint64_t { 'G' } << 48 | std::uint64_t { '1' } << 56));

// Table header.
inline constexpr std::size_t kHeaderMagic = 0;
inline constexpr std::size_t kHeaderVersion = 8;     // u32, paired with the slot count
inline constexpr std::size_t kHeaderSlotCount = 12;  // u32
inline constexpr std::size_t kHeaderSlotSize = 16;   // u32, paired with the header size
inline constexpr std::size_t kHeaderHeaderSize = 20; // u32
inline constexpr std::size_t kHeaderRecordSize = 24; // u32, paired with the command size
inline constexpr std::size_t kHeaderCommandSize = 28;
inline constexpr std::size_t kHeaderCells = 32;      // u32, paired with a reserved 0
inline constexpr std::size_t kHeaderCreated = 40;
inline constexpr std::size_t kHeaderCreatorPid = 48; // u32, paired with a reserved 0
inline constexpr std::size_t kHeaderAttach = 56;
inline constexpr std::size_t kHeaderClaims = 64;
inline constexpr std::size_t kHeaderEvictions = 72;
inline constexpr std::size_t kHeaderTakeOvers = 80;
inline constexpr std::size_t kHeaderReserved = 88;
static_assert (kHeaderReserved + 168 == kHeaderSize);

// Slot.
inline constexpr std::size_t kSlotState = 0;
inline constexpr std::size_t kSlotMemberId = 8;
inline constexpr std::size_t kSlotProcessStart = 16;
inline constexpr std::size_t kSlotHeartbeat = 24;
inline constexpr std::size_t kSlotUuid = 32;
inline constexpr std::size_t kSlotMemberStart = 48;
inline constexpr std::size_t kSlotRecordSequence = 64; // u32
inline constexpr std::size_t kSlotRecord = 128;
inline constexpr std::size_t kSlotEnqueue = 640;
inline constexpr std::size_t kSlotDequeue = 704;
inline constexpr std::size_t kSlotSenders = 768;
inline constexpr std::size_t kSlotCells = 832;
static_assert (kSlotRecord + kRecordSize == kSlotEnqueue);
static_assert (kSlotEnqueue % kCacheLine == 0 && kSlotDequeue % kCacheLine == 0 && kSlotSenders % kCacheLine == 0);
static_assert (kSlotDequeue - kSlotEnqueue == kCacheLine && kSlotSenders - kSlotDequeue == kCacheLine);
static_assert (kSlotCells + std::size_t { kMailboxCells } * kCellSize == kSlotSize);

// Mailbox cell.
inline constexpr std::size_t kCellSequence = 0;
inline constexpr std::size_t kCellWriterPid = 8;
inline constexpr std::size_t kCellCommand = 16;
static_assert (kCellCommand + kCommandSize <= kCellSize);

// Every 64-bit field sits on an 8-byte boundary of an 8-byte aligned table.
static_assert (kHeaderSize % 8 == 0 && kSlotSize % 8 == 0 && kCellSize % 8 == 0 && kCommandSize % 8 == 0);
static_assert (kRecordSize % 8 == 0 && kSlotRecord % 8 == 0 && kCellCommand % 8 == 0 && kSlotUuid % 8 == 0);

// State word: state in bits 0-7, owner pid in bits 8-39, generation in bits 40-63.
enum class SlotState : std::uint8_t { free = 0, claiming = 1, live = 2, leaving = 3 };
inline constexpr std::uint64_t kGenerationMask = 0xffffff;

inline constexpr std::uint64_t stateWord (SlotState s, std::uint32_t pid, std::uint64_t generation) noexcept
{
    return std::uint64_t { static_cast<std::uint8_t> (s) } | (std::uint64_t { pid } << 8) | ((generation & kGenerationMask) << 40);
}
inline constexpr std::uint8_t stateOf (std::uint64_t w) noexcept { return static_cast<std::uint8_t> (w & 0xff); }
inline constexpr std::uint32_t pidOf (std::uint64_t w) noexcept { return static_cast<std::uint32_t> ((w >> 8) & 0xffffffffu); }
inline constexpr std::uint64_t generationOf (std::uint64_t w) noexcept { return w >> 40; }

inline constexpr std::uint64_t kBusyBit = 1ull << 63;
inline constexpr std::uint64_t kClosed = ~0ull;

static_assert (std::atomic_ref<std::uint64_t>::is_always_lock_free);
static_assert (std::atomic_ref<std::uint32_t>::is_always_lock_free);

/** The 64-bit word at offset of a table block. The block is 8-byte aligned and every offset
    used is a multiple of 8, so the word is a properly aligned object for atomic access. */
inline std::atomic_ref<std::uint64_t> sharedWord (std::uint8_t* base, std::size_t offset) noexcept
{
    return std::atomic_ref<std::uint64_t> (*reinterpret_cast<std::uint64_t*> (base + offset));
}

inline std::atomic_ref<std::uint32_t> sharedWord32 (std::uint8_t* base, std::size_t offset) noexcept
{
    return std::atomic_ref<std::uint32_t> (*reinterpret_cast<std::uint32_t*> (base + offset));
}

/** Copies n bytes (a multiple of 8) word by word with relaxed atomic loads: the seqlock's
    reader side, whose fences are placed by the caller. */
void loadWords (std::uint8_t* from, std::uint8_t* to, std::size_t n) noexcept;

/** Copies n bytes (a multiple of 8) word by word with relaxed atomic stores. */
void storeWords (const std::uint8_t* from, std::uint8_t* to, std::size_t n) noexcept;
} // namespace sennwick::peers::layout
