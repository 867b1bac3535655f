#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace sennwick::engine
{

/** A small process-wide memo of a pure function's results, for control work that every
    engine of a stage repeats with the same inputs (a stage-wide size change refits every
    instance's tail and rebuilds its level-lock reference from the same numbers).

    Engines run on any number of audio threads, so the slots are seqlocks over atomic words: find() never waits and reports a miss when a slot is being written or holds another
    key; store() takes a free slot's sequence with one compare-exchange and gives up when
    another writer has it. Neither locks, allocates nor makes a system call.

    Key and Value are trivially copyable; Key has no padding and is compared bit for bit, so a
    hit is exactly the value the caller would have computed. Declare instances constinit at
    namespace scope: the storage is then zero from the start, with no guard on first use. */
template <typename Key, typename Value, std::size_t slotCount>
class SharedResultCache
{
public:
    static_assert (std::is_trivially_copyable_v<Key> && std::is_trivially_copyable_v<Value>);
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

    constexpr SharedResultCache() noexcept = default;

    /** Copies the value stored for key into out; false when there is none. */
    bool find (const Key& key, Value& out) const noexcept
    {
        const Slot& slot = slots[indexOf (key)];
        const std::uint32_t before = slot.sequence.load (std::memory_order_acquire);
        if (before == 0 || (before & 1u) != 0)
            return false; // never written, or a writer is inside

        // Acquire loads keep the second look at the sequence after the copy; a copy that met a
        // writer's words also sees its odd (or later) sequence there.
        Words copy;
        for (std::size_t i = 0; i < wordCount; ++i)
            copy[i] = slot.words[i].load (std::memory_order_acquire);
        if (slot.sequence.load (std::memory_order_relaxed) != before)
            return false; // overwritten while copying

        const auto* bytes = reinterpret_cast<const unsigned char*> (copy.data());
        if (std::memcmp (bytes, &key, sizeof (Key)) != 0)
            return false;
        std::memcpy (&out, bytes + sizeof (Key), sizeof (Value));
        return true;
    }

    /** Stores value for key, replacing what its slot held; skipped while another thread writes it. */
    void store (const Key& key, const Value& value) noexcept
    {
        Slot& slot = slots[indexOf (key)];
        std::uint32_t sequence = slot.sequence.load (std::memory_order_relaxed);
        if ((sequence & 1u) != 0
            || ! slot.sequence.compare_exchange_strong (sequence, sequence + 1, std::memory_order_acquire,
                                                        std::memory_order_relaxed))
            return;

        Words packed {};
        auto* bytes = reinterpret_cast<unsigned char*> (packed.data());
        std::memcpy (bytes, &key, sizeof (Key));
        std::memcpy (bytes + sizeof (Key), &value, sizeof (Value));
        // Release stores: a reader that sees any of these words also sees the odd sequence.
        for (std::size_t i = 0; i < wordCount; ++i)
            slot.words[i].store (packed[i], std::memory_order_release);

        slot.sequence.store (sequence + 2, std::memory_order_release);
    }

private:
    static constexpr std::size_t wordCount = (sizeof (Key) + sizeof (Value) + 7) / 8;
    using Words = std::array<std::uint64_t, wordCount>;

    struct Slot
    {
        std::atomic<std::uint32_t> sequence { 0 }; // even: stable; odd: being written; 0: empty
        std::array<std::atomic<std::uint64_t>, wordCount> words {};
    };

    static std::size_t indexOf (const Key& key) noexcept
    {
        // FNV-1a over the key's bytes.
        std::uint64_t h = 1469598103934665603ull;
        const auto* bytes = reinterpret_cast<const unsigned char*> (&key);
        for (std::size_t i = 0; i < sizeof (Key); ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
        return std::size_t (h % slotCount);
    }

    std::array<Slot, slotCount> slots {};
};

} // namespace sennwick::engine
