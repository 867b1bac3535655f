/*
 * Merges the visits of one tick into a list with one entry per process id and member id pair. An
 * open-addressed index finds earlier entries, and clear must run before the next tick's inserts.
 */
#include "core/peers/HubSnapshot.h"

namespace sennwick::peers
{
void HubSnapshot::clear() noexcept
{
    count = 0;
    overflowCount = 0;
    // Old entries may stay in place, since zeroed index slots make them unreachable.
    visitCounts = {};
    keyIndex = {};
}

void HubSnapshot::insert (int bus, const MemberVisit& visit) noexcept
{
    if (bus < 0 || bus >= kBuses)
        return;
    // Counted before any filtering, so repeats and overflowing members are included.
    ++visitCounts[static_cast<std::size_t> (bus)];
    const auto pid = visit.record.processId();
    const auto member = visit.record.memberId();
    if (pid == 0 && member == 0)
        return;

    const auto h = (std::uint64_t { pid } * 0x9e3779b97f4a7c15ull) ^ member;
    auto slot = static_cast<std::uint32_t> (((h >> 29) ^ h) & (kKeySlots - 1));
    const auto busBit = static_cast<std::uint8_t> (1u << bus);
    // The index has more slots than the snapshot has entries, so an empty slot always exists.
    for (; keyIndex[slot] != 0; slot = (slot + 1) & (kKeySlots - 1))
    {
        auto& e = entries[keyIndex[slot] - 1u];
        if (e.record.processId() == pid && e.record.memberId() == member)
        {
            // The record and slot of the first visit are kept.
            e.busMask |= busBit;
            return;
        }
    }
    if (count == kCapacity)
    {
        ++overflowCount;
        return;
    }
    auto& e = entries[static_cast<std::size_t> (count)];
    e.record = visit.record;
    e.stale = visit.stale ? 1 : 0;
    e.slotIndex = visit.slotIndex;
    e.busMask = busBit;
    e.origin = bus == 0 ? SnapshotEntry::kFromRegistry : SnapshotEntry::kFromMapping;
    e.reserved = 0;
    ++count;
    // Stored after the increment, so entry 0 is written as 1 and 0 still means empty.
    keyIndex[slot] = static_cast<std::uint16_t> (count);
}
} // namespace sennwick::peers
