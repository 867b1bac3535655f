/*
 * Keeps peers in a vector in arrival order and finds them through a hash table of entry numbers
 * beside it. Appending indexes the new entry, or rebuilds a larger table once fewer than two slots
 * per entry remain; a lookup probes from the peer's slot until it meets the peer or an empty slot.
 */
#include "core/member/PeerGlobalsList.h"

#include <algorithm>

namespace sennwick::stage
{
namespace
{
constexpr std::size_t minimumSlots = 64;

bool samePeer (const PeerGlobalsEntry& e, std::uint32_t processId, std::uint64_t memberId) noexcept
{
    return e.processId == processId && e.memberId == memberId;
}
} // namespace

void PeerGlobalsList::clear() noexcept
{
    entries.clear();
    std::fill (slots.begin(), slots.end(), 0u);
}

std::size_t PeerGlobalsList::slotOf (std::uint32_t processId, std::uint64_t memberId) const noexcept
{
    const auto h = (std::uint64_t { processId } * 0x9e3779b97f4a7c15ull) ^ memberId;
    // The mask keeps only low bits, so higher ones are folded down first; it needs a power-of-two,
    // non-empty table.
    return (std::size_t) ((h >> 29) ^ h) & (slots.size() - 1);
}

void PeerGlobalsList::index (std::size_t entry) noexcept
{
    const auto& e = entries[entry];
    // Open addressing with more slots than entries, so an empty slot always ends the probe. A
    // peer already indexed keeps its first entry, as a search from the front would find.
    for (auto slot = slotOf (e.processId, e.memberId);; slot = (slot + 1) & (slots.size() - 1))
    {
        if (slots[slot] == 0)
        {
            slots[slot] = (std::uint32_t) entry + 1;
            return;
        }
        if (samePeer (entries[slots[slot] - 1], e.processId, e.memberId))
            return;
    }
}

void PeerGlobalsList::push_back (const PeerGlobalsEntry& entry)
{
    entries.push_back (entry);
    if (slots.size() >= 2 * entries.size())
    {
        index (entries.size() - 1);
        return;
    }
    // The first entry makes 64 slots and the 33rd, needing 66, makes 128. Slot numbers depend on
    // the table's size, so every entry is indexed again, front first.
    slots.assign (std::max (minimumSlots, 2 * slots.size()), 0u);
    for (std::size_t i = 0; i < entries.size(); ++i)
        index (i);
}

PeerGlobalsEntry* PeerGlobalsList::find (std::uint32_t processId, std::uint64_t memberId) noexcept
{
    if (slots.empty())
        return nullptr;
    for (auto slot = slotOf (processId, memberId); slots[slot] != 0; slot = (slot + 1) & (slots.size() - 1))
        if (auto& e = entries[slots[slot] - 1]; samePeer (e, processId, memberId))
            return &e;
    return nullptr;
}
} // namespace sennwick::stage
