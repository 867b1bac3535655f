#pragma once
#include "core/peers/BandSpectrum.h"
#include "core/peers/HostProcess.h"
#include "core/peers/HubMember.h"
#include "core/peers/HubSnapshot.h"
#include "core/peers/InProcessRegistry.h"
#include "core/peers/WinSegment.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sennwick::peers
{
/** Which transport beyond the registry the hub has. */
struct TransportStatus
{
    bool ok = false;
    const char* name = "none"; // "win-mapping" when the mapping is open
    const char* step = "";
    int error = 0;
};

/** How a hub is set up. The process's hub uses the defaults. */
struct HubOptions
{
    std::string segment = segmentName(); // empty: no shared mapping
    SegmentOptions segmentOptions {};
    bool runWorker = true;               // false: ticks only when tick() is called (tests)
};

/** The per-process centre of the peers layer: owns the registry binding and the shared
    mapping, lists the process's local members and, while any is listed, runs one worker thread
    that every 50 ms publishes each member's record, delivers its commands, takes a snapshot of
    every live member and hands each member its findings.

    Threads: the message thread adds and removes members, sends and copies the snapshot; the
    worker ticks. Lock order: the member lock, then a member's own lock, then the snapshot lock;
    the control lock (start / stop of the worker) is taken before the member lock, never while
    holding it; the worker lock is never held with another. */
class PeerHub
{
public:
    static constexpr unsigned kTickPauseMillis = 50;

    explicit PeerHub (HubOptions options = {});
    ~PeerHub();

    /** The process's hub, made on first use and destroyed at process exit. */
    static PeerHub& instance();

    /** Joins a member to this process's stage: claims its slots and starts the worker. */
    void addMember (HubMember& member);
    /** Releases the member's slots; stops the worker when no member is left. */
    void removeMember (HubMember& member);

    /** Posts a command to another instance: the registry first, the mapping when the target is
        not in this process. Takes no hub lock; any thread. */
    PostResult send (const Uuid& target, Command command, std::uint64_t senderMemberId) noexcept;

    /** Replaces list with the newest snapshot and returns that snapshot's generation. Any thread. */
    std::uint64_t copySnapshot (std::vector<SnapshotEntry>& list) const;

    /** The generation of the newest snapshot: 0 before the first, then raised by one with each
        snapshot the worker takes. Readers that keep what they derived from a snapshot compare
        it to know whether there is a newer one. Any thread; takes no lock. */
    std::uint64_t snapshotGeneration() const noexcept { return generation.load (std::memory_order_acquire); }

    /** One pass of the worker; public so that tests can drive the hub without its thread. */
    void tick();

    const HostIdentity& host() const noexcept { return hostIdentity; }
    TransportStatus transport() const;
    std::uint64_t tickCount() const noexcept { return ticks.load (std::memory_order_acquire); }
    bool workerRunning();
    /** Overflow and per-bus visit counts of the newest snapshot. */
    void snapshotCounts (int& overflow, int& registryVisits, int& mappingVisits) const;

    InProcessRegistry* registryBus() const noexcept { return registry.load (std::memory_order_acquire); }
    const WinSegment& mappingBus() const noexcept { return segment; }

private:
    struct MemberEntry
    {
        HubMember* member = nullptr;
        Uuid uuid;
        SlotHandle registrySlot;
        SlotHandle mappingSlot;
        StallWatch registryWatch;
        StallWatch mappingWatch;
    };

    void open();
    MemberRecord stampedRecord (HubMember& member, std::uint64_t now) const;
    MemberIdentity identityOf (const MemberRecord& record) const noexcept;
    void claimSlots (MemberEntry& entry, const MemberRecord& record);
    void claimMappingSlot (MemberEntry& entry, const MemberRecord& record);
    void releaseSlots (MemberEntry& entry) noexcept;
    void drainInto (PeerBus& bus, SlotHandle slot, StallWatch& watch, HubMember& member);
    void startWorker();
    void stopWorker (bool onlyWhenIdle);
    void run();

    const HubOptions options;

    mutable std::mutex memberLock;
    std::vector<MemberEntry> members;
    std::atomic<InProcessRegistry*> registry { nullptr }; // read by send without a lock
    WinSegment segment;
    TransportStatus transportStatus;
    bool opened = false;

    mutable std::mutex snapshotLock;
    std::unique_ptr<HubSnapshot> front, back;
    std::atomic<std::uint64_t> generation { 0 }; // raised under the snapshot lock with each swap

    std::unique_ptr<BandSpectrum> spectrum;
    std::vector<MemberRecord> records;
    std::vector<FindingsRow> rows; // the front snapshot's fields, taken out once per tick
    HostIdentity hostIdentity;

    std::mutex controlLock; // held across a whole start or stop (join) of the worker
    mutable std::mutex workerLock;
    std::condition_variable wake;
    bool stopRequested = false;
    std::thread worker;

    std::atomic<std::uint64_t> ticks { 0 };
};
} // namespace sennwick::peers
