#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sennwick::stage
{
/** A peer the member follows: the last revision it saw and the one it adopted or passed over. */
struct PeerGlobalsEntry
{
    std::uint32_t processId = 0;
    std::uint64_t memberId = 0;
    std::uint32_t followedRevision = 0;
    std::uint32_t lastRevision = 0;
    std::uint64_t changedAt = 0;
};

/** The peers a member follows, in the order it met them on its last tick, with an index from a
    peer's process and member id to its entry. A member looks up every peer of the stage on each
    tick; the index finds each without a search through the list. */
class PeerGlobalsList
{
public:
    /** Empties the list, keeping its capacity and that of the index. */
    void clear() noexcept;

    /** Appends an entry; its peer is found at the first entry appended for it. */
    void push_back (const PeerGlobalsEntry& entry);

    /** The first entry of the peer; null when the list has none. */
    PeerGlobalsEntry* find (std::uint32_t processId, std::uint64_t memberId) noexcept;

    std::size_t size() const noexcept { return entries.size(); }
    PeerGlobalsEntry& operator[] (std::size_t i) noexcept { return entries[i]; }
    auto begin() noexcept { return entries.begin(); }
    auto end() noexcept { return entries.end(); }

private:
    std::size_t slotOf (std::uint32_t processId, std::uint64_t memberId) const noexcept;
    void index (std::size_t entry) noexcept;

    std::vector<PeerGlobalsEntry> entries;
    std::vector<std::uint32_t> slots; // 0 = empty, else entry number + 1; a power of two, at least twice the entries
};
} // namespace sennwick::stage
