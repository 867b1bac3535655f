/*
 * Carries each local member's record out to the slot tables and brings commands and findings back.
 * A tick analyses and stamps a record, publishes it on the registry and, when open, the mapping,
 * and drains both mailboxes into the member. It then builds one snapshot from both buses and
 * derives every local member's findings from it. The member list changes only under the member
 * lock, which a tick holds for its whole pass, and until the first member opens the buses a tick
 * does nothing.
 */
#include "core/peers/PeerHub.h"

#include "platform/Clock.h"
#include "platform/ProcessInfo.h"

#include <chrono>

namespace sennwick::peers
{
namespace
{
    constexpr int kRegistryBus = 0;
    constexpr int kMappingBus = 1;
} // namespace

PeerHub::PeerHub (HubOptions o)
    : options (std::move (o)),
      front (std::make_unique<HubSnapshot>()),
      back (std::make_unique<HubSnapshot>()),
      spectrum (std::make_unique<BandSpectrum>()),
      hostIdentity (resolveHostProcess (platform::currentProcessId()))
{
    rows.reserve (HubSnapshot::kCapacity);
}

PeerHub::~PeerHub()
{
    // The worker is joined before the slots go, since a later tick would find the handles cleared
    // and claim slots again. The segment closes last because releaseSlots skips the mapping slots
    // once it is closed.
    stopWorker (false);
    std::lock_guard<std::mutex> lock (memberLock);
    for (auto& entry : members)
        releaseSlots (entry);
    members.clear();
    segment.close();
}

PeerHub& PeerHub::instance()
{
    static PeerHub hub;
    return hub;
}

void PeerHub::open()
{
    if (opened)
        return;
    // Set before the attempt, so a mapping that fails to open is not tried again when later
    // members join.
    opened = true;
    registry.store (&InProcessRegistry::instance(), std::memory_order_release);
    if (! options.segment.empty() && segment.open (options.segment, options.segmentOptions))
    {
        transportStatus = { true, "win-mapping", "", 0 };
    }
    else
    {
        const auto& s = segment.status();
        transportStatus = { false, "none", options.segment.empty() ? "" : s.step, options.segment.empty() ? 0 : s.error };
    }
}

MemberRecord PeerHub::stampedRecord (HubMember& member, std::uint64_t now) const
{
    auto record = member.readRecord();
    record.setHostProcessId (hostIdentity.processId);
    record.setHostProcessStartTime (hostIdentity.startTime);
    record.setPublishTime (now);
    // Sealing comes last, since a field changed afterwards would need a new seal.
    record.seal(); // also version 2 and size 512
    return record;
}

MemberIdentity PeerHub::identityOf (const MemberRecord& record) const noexcept
{
    MemberIdentity id;
    id.uuid = record.uuid();
    id.processId = record.processId();
    id.memberId = record.memberId();
    id.memberStartTime = record.startTime();
    id.processStartTime = platform::processStartTime (record.processId());
    return id;
}

void PeerHub::claimSlots (MemberEntry& entry, const MemberRecord& record)
{
    entry.uuid = record.uuid();
    entry.registrySlot = registry.load (std::memory_order_relaxed)->claim (identityOf (record), record);
    // A stall position belongs to the mailbox of the old tenancy, so the watch starts afresh with
    // the new handle.
    entry.registryWatch = {};
    claimMappingSlot (entry, record);
}

void PeerHub::claimMappingSlot (MemberEntry& entry, const MemberRecord& record)
{
    entry.mappingSlot = segment.isOpen() ? segment.claim (identityOf (record), record) : SlotHandle {};
    entry.mappingWatch = {};
}

void PeerHub::releaseSlots (MemberEntry& entry) noexcept
{
    if (entry.registrySlot.valid())
        registry.load (std::memory_order_relaxed)->release (entry.registrySlot);
    if (segment.isOpen() && entry.mappingSlot.valid())
        segment.release (entry.mappingSlot);
    // With the handles cleared a second call releases nothing, and tick can tell that a slot has
    // to be claimed.
    entry.registrySlot = {};
    entry.mappingSlot = {};
}

void PeerHub::addMember (HubMember& member)
{
    {
        std::lock_guard<std::mutex> lock (memberLock);
        open();
        MemberEntry entry;
        entry.member = &member;
        claimSlots (entry, stampedRecord (member, platform::monotonicMillis()));
        members.push_back (entry);
    }
    startWorker();
}

void PeerHub::removeMember (HubMember& member)
{
    {
        // A tick holds this lock from start to end, so once the entry is erased no tick is still
        // using the member.
        std::lock_guard<std::mutex> lock (memberLock);
        for (auto it = members.begin(); it != members.end(); ++it)
            if (it->member == &member)
            {
                releaseSlots (*it);
                members.erase (it);
                break;
            }
    }
    // The member lock must be free here: joining while holding it would wait forever for a tick
    // that needs the same lock.
    stopWorker (true);
}

PostResult PeerHub::send (const Uuid& target, Command command, std::uint64_t senderMemberId) noexcept
{
    command.setSenderMemberId (senderMemberId);
    command.setSenderProcessId (platform::currentProcessId());
    command.setTargetUuid (target);
    if (auto* local = registry.load (std::memory_order_acquire))
    {
        const auto result = local->send (target, command);
        // Only notFound moves on to the mapping. A target known to the registry gets its answer
        // from there alone, so one command is not posted on both buses.
        if (result != PostResult::notFound)
            return result;
    }
    return segment.isOpen() ? segment.send (target, command) : PostResult::notFound;
}

std::uint64_t PeerHub::copySnapshot (std::vector<SnapshotEntry>& list) const
{
    std::lock_guard<std::mutex> lock (snapshotLock);
    list.assign (front->data(), front->data() + front->size());
    // Relaxed is enough: the generation changes only under this lock, so it matches the entries
    // just copied.
    return generation.load (std::memory_order_relaxed);
}

void PeerHub::snapshotCounts (int& overflow, int& registryVisits, int& mappingVisits) const
{
    std::lock_guard<std::mutex> lock (snapshotLock);
    overflow = front->overflow();
    registryVisits = front->visits (kRegistryBus);
    mappingVisits = front->visits (kMappingBus);
}

TransportStatus PeerHub::transport() const
{
    std::lock_guard<std::mutex> lock (memberLock);
    return transportStatus;
}

void PeerHub::drainInto (PeerBus& bus, SlotHandle slot, StallWatch& watch, HubMember& member)
{
    // Take from the mailbox only what the inbox has room for: the rest stays in the mailbox,
    // so its senders see it full and retry instead of losing a command reported delivered.
    // Only this thread adds to the inbox, so the room cannot shrink before the commands land.
    const int room = member.inboxRoom();
    if (room <= 0)
        return;
    bus.drain (slot, watch, [&member] (const Command& c) { member.queueCommand (c); }, room);
}

void PeerHub::tick()
{
    std::lock_guard<std::mutex> lock (memberLock);
    if (! opened)
        return;
    const auto now = platform::monotonicMillis();
    auto& local = *registry.load (std::memory_order_relaxed);
    // records[i] belongs to members[i] until the end of the pass; the member lock keeps the list
    // from changing between publishing and findings.
    records.resize (members.size());

    for (std::size_t i = 0; i < members.size(); ++i)
    {
        auto& entry = members[i];
        auto& member = *entry.member;
        member.analyse (*spectrum);
        records[i] = stampedRecord (member, now);
        const auto& record = records[i];

        // A new identity starts a new tenancy on both buses.
        if (record.uuid() != entry.uuid)
        {
            releaseSlots (entry);
            claimSlots (entry, record);
        }
        else if (! entry.registrySlot.valid() || ! local.publish (entry.registrySlot, record))
        {
            // No registry slot yet (the table was full) or it changed hands: claim one again,
            // keeping the mapping tenancy, whose mailbox may hold commands reported delivered.
            entry.registrySlot = local.claim (identityOf (record), record);
            entry.registryWatch = {};
        }
        if (entry.registrySlot.valid())
            local.heartbeat (entry.registrySlot, now);

        if (segment.isOpen())
        {
            // An evicted or taken-over mapping slot (or none yet) is claimed again, so the member
            // never stays invisible to the other processes.
            if (! entry.mappingSlot.valid() || ! segment.publish (entry.mappingSlot, record))
                claimMappingSlot (entry, record);
            if (entry.mappingSlot.valid())
                segment.heartbeat (entry.mappingSlot, now);
        }

        if (entry.registrySlot.valid())
            drainInto (local, entry.registrySlot, entry.registryWatch, member);
        // The inbox room is asked for again, so the registry's commands count against it: with
        // room for 10 and 4 taken from the registry, at most 6 move here if nothing left the inbox
        // meanwhile.
        if (segment.isOpen() && entry.mappingSlot.valid())
            drainInto (segment, entry.mappingSlot, entry.mappingWatch, member);
    }

    // The snapshot is built in the back buffer, which readers do not touch, so copySnapshot waits
    // for the pointer swap and not for the scan of the buses. The flags passed below leave stale
    // members out and ask for dead ones to be evicted.
    back->clear();
    local.forEachMember ([this] (const MemberVisit& v) { back->insert (kRegistryBus, v); }, false, true);
    if (segment.isOpen())
        segment.forEachMember ([this] (const MemberVisit& v) { back->insert (kMappingBus, v); }, false, true);
    {
        std::lock_guard<std::mutex> snapshot (snapshotLock);
        std::swap (front, back);
        generation.fetch_add (1, std::memory_order_acq_rel);
    }

    // Only this thread writes the buffers, so the front one is read here without the lock.
    // Every member is compared with every record: read each record's fields once.
    rows.clear();
    for (int i = 0; i < front->size(); ++i)
        rows.push_back (FindingsRow::of ((*front)[i].record, (*front)[i].stale != 0));
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        // The member's side is the record stamped in this pass, and the rows were gathered after
        // all local members had their turn to publish, so local changes are compared at the same
        // age.
        const auto findings = computeFindings (FindingsRow::of (records[i]), rows.data(), static_cast<int> (rows.size()),
                                               [] { return Uuid::random(); });
        members[i].member->notePeerEvents (findings);
    }
    ticks.fetch_add (1, std::memory_order_acq_rel);
}

void PeerHub::startWorker()
{
    if (! options.runWorker)
        return;
    std::lock_guard<std::mutex> control (controlLock);
    if (worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock (workerLock);
        // An earlier stop leaves this true; without the reset the new thread would leave run
        // before its first tick.
        stopRequested = false;
    }
    worker = std::thread ([this] { run(); });
}

void PeerHub::stopWorker (bool onlyWhenIdle)
{
    std::lock_guard<std::mutex> control (controlLock);
    if (! worker.joinable())
        return;
    if (onlyWhenIdle)
    {
        // A member added since the caller emptied the list keeps the worker.
        std::lock_guard<std::mutex> lock (memberLock);
        if (! members.empty())
            return;
    }
    {
        std::lock_guard<std::mutex> lock (workerLock);
        stopRequested = true;
    }
    wake.notify_all();
    // The join makes the thread no longer joinable, which lets startWorker create a new one. The
    // control lock stays held meanwhile, which cannot block the worker because a tick does not
    // take it.
    worker.join();
}

bool PeerHub::workerRunning()
{
    std::lock_guard<std::mutex> control (controlLock);
    return worker.joinable();
}

void PeerHub::run()
{
    std::unique_lock<std::mutex> lock (workerLock);
    while (! stopRequested)
    {
        // Released during the tick, so stopWorker can set the flag without waiting for the pass to
        // end.
        lock.unlock();
        tick();
        lock.lock();
        // The pause counts from the end of the tick, so a tick of 5 ms gives a period of about 55
        // ms.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (kTickPauseMillis);
        // True means a stop was requested, false that the pause ran out. The flag is tested before
        // waiting, so a stop whose notification came during the tick is still noticed at once.
        if (wake.wait_until (lock, deadline, [this] { return stopRequested; }))
            break;
    }
}
} // namespace sennwick::peers
