#pragma once
#include "core/peers/PeerTypes.h"

#include <array>
#include <cstdint>

namespace sennwick::peers
{
/** One verified member record of the hub's snapshot. */
struct SnapshotEntry
{
    static constexpr std::uint8_t kFromRegistry = 0;
    static constexpr std::uint8_t kFromMapping = 2;

    MemberRecord record;
    std::uint8_t origin = kFromRegistry; // the bus it was first seen on
    std::uint8_t busMask = 0;            // bit 0: seen in the registry, bit 1: in the mapping
    std::uint8_t stale = 0;              // always 0: stale records are left out
    std::uint8_t reserved = 0;
    std::uint32_t slotIndex = 0;         // where it was first seen
};

/** All live members the hub saw on one tick, each once however many buses showed it, merged
    through a fixed key index rather than by search. Filled only by the hub's worker. */
class HubSnapshot
{
public:
    static constexpr int kCapacity = 768;
    static constexpr int kBuses = 3;
    static constexpr int kKeySlots = 4096;

    void clear() noexcept;

    /** Takes one visit of bus (0 registry, 1 mapping); a member seen before gets the bus's
        bit; a new one is appended, or counted as overflow when the snapshot is full. */
    void insert (int bus, const MemberVisit& visit) noexcept;

    int size() const noexcept { return count; }
    const SnapshotEntry& operator[] (int i) const noexcept { return entries[static_cast<std::size_t> (i)]; }
    const SnapshotEntry* data() const noexcept { return entries.data(); }
    int overflow() const noexcept { return overflowCount; }
    int visits (int bus) const noexcept { return visitCounts[static_cast<std::size_t> (bus)]; }

private:
    std::array<SnapshotEntry, kCapacity> entries {};
    int count = 0;
    int overflowCount = 0;
    std::array<int, kBuses> visitCounts {};
    std::array<std::uint16_t, kKeySlots> keyIndex {}; // 0 = empty, else entry number + 1
};
} // namespace sennwick::peers
