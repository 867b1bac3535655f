#pragma once
#include "core/peers/PeerBus.h"
#include "core/peers/PeerLayout.h"

#include <atomic>
#include <cstdint>

namespace sennwick::peers
{
/** Writes a fresh table header (every layout field, the creation time and the creator), the
    magic last, so that a reader that sees the magic sees a complete header. */
void initTableHeader (std::uint8_t* header, std::uint32_t slotCount, std::uint32_t creatorPid) noexcept;

/** The lock-free slot table behind every bus: slot ownership by compare-and-swap on a state
    word, records under a single-writer sequence lock, commands through a bounded ring per slot.
    It works unchanged between threads and between processes that map the same memory; it
    allocates nothing and takes no lock. Derived classes only bind the memory. */
class TableBus : public PeerBus
{
public:
    static constexpr std::uint64_t kFreshMillis = 500;
    static constexpr std::uint64_t kStaleMillis = 3000;
    static constexpr std::uint64_t kUndeterminedOwnerMillis = 30000;
    static constexpr std::uint64_t kForcedClaimMillis = 5000;
    static constexpr std::uint64_t kStalledCellMillis = 250;
    static constexpr std::uint64_t kStalledUnknownCellMillis = 2000;
    static constexpr int kReadTries = 256;
    static constexpr int kSendAttempts = 256;

    using Clock = std::uint64_t (*)() noexcept;
    using LivenessQuery = Liveness (*) (std::uint32_t pid, std::uint64_t startTime) noexcept;

    TableBus() noexcept;
    ~TableBus() override = default;

    const char* name() const noexcept override;
    bool isOpen() const noexcept override { return slotsBase.load (std::memory_order_acquire) != nullptr; }
    SlotHandle claim (const MemberIdentity& identity, const MemberRecord& record) noexcept override;
    bool publish (SlotHandle handle, const MemberRecord& record) noexcept override;
    bool heartbeat (SlotHandle handle, std::uint64_t nowMillis) noexcept override;
    int forEachMember (FunctionRef<void (const MemberVisit&)> visitor, bool includeStale, bool evictDead) noexcept override;
    PostResult send (const Uuid& target, const Command& command) noexcept override;
    int drain (SlotHandle handle, StallWatch& watch, FunctionRef<void (const Command&)> visitor, int maxCommands = kDrainIterations) noexcept override;
    void release (SlotHandle handle) noexcept override;

    const BusCounters& counters() const noexcept { return busCounters; }
    bool isShared() const noexcept { return sharedTable; }
    std::uint32_t slotCount() const noexcept { return count; }
    std::uint32_t ownProcessId() const noexcept { return ownPid; }
    std::uint64_t ownProcessStartTime() const noexcept { return ownStart; }

    /** Process liveness queries (on by default); with them off, an owner in another process
        counts as undetermined. */
    void setLivenessQueries (bool on) noexcept { livenessQueries = on; }
    /** Replaces the monotonic clock and the process query; for tests. Call before use. */
    void setClock (Clock c) noexcept { clock = c; }
    void setLivenessQuery (LivenessQuery q) noexcept { queryLiveness = q; }

protected:
    /** Binds the table: header may be null (no counters then); slots point at slot 0. */
    void bind (std::uint8_t* header, std::uint8_t* slots, std::uint32_t slotCount, bool shared) noexcept;
    void unbind() noexcept;

private:
    std::uint8_t* slotAt (std::uint8_t* slots, std::uint32_t index) const noexcept;
    std::uint8_t* ownedSlot (SlotHandle handle) const noexcept;
    void writeRecord (std::uint8_t* slot, const MemberRecord& record) noexcept;
    bool readRecord (std::uint8_t* slot, MemberRecord& out) noexcept;
    void countInHeader (std::size_t offset) noexcept;
    /** Closes or resets every cell; returns the unread commands it found. */
    std::uint64_t exchangeCells (std::uint8_t* slot, bool close, std::uint64_t generation) noexcept;

    std::atomic<std::uint8_t*> headerBase { nullptr };
    std::atomic<std::uint8_t*> slotsBase { nullptr };
    std::uint32_t count = 0;
    bool sharedTable = false;
    bool livenessQueries = true;
    Clock clock;
    LivenessQuery queryLiveness;
    BusCounters busCounters;
    std::uint32_t ownPid = 0;
    std::uint64_t ownStart = 0;
};
} // namespace sennwick::peers
