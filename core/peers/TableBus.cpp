/*
 * Keeps members' records and command mailboxes in a table of fixed slots that may be shared
 * between processes, using atomic words instead of locks. A slot is claimed, published to, drained
 * and released through a handle whose generation must match the slot's state word, so a handle
 * from an earlier tenancy finds nothing. Records are guarded by a sequence number that is odd
 * during a write. Each mailbox is a ring whose cells carry their own sequence: senders reserve a
 * position and fill its cell, and the owner drains in order. Slots of dead processes are taken
 * over by claim or freed by forEachMember.
 */
#include "core/peers/TableBus.h"

#include "core/peers/RecordSanitiser.h"
#include "platform/Clock.h"

#include <cstring>

namespace sennwick::peers
{
using namespace layout;

namespace
{
    constexpr std::size_t kRecordUuid = 8;
    constexpr std::size_t kRecordSizeField = 4;
    constexpr std::size_t kRecordCheck = 504;

    // A heartbeat later than now gives 0 instead of wrapping: callers read the clock before the
    // slots, so an owner may have published in between.
    std::uint64_t ageOf (std::uint64_t now, std::uint64_t heartbeat) noexcept { return now > heartbeat ? now - heartbeat : 0; }

    // The low half lands at the lower offset, as the table is little-endian: the version at 8, the
    // slot count at 12.
    std::uint64_t pack32 (std::uint32_t low, std::uint32_t high) noexcept { return std::uint64_t { low } | (std::uint64_t { high } << 32); }

    /** An unread command in cell k of a sequence being replaced: neither free nor closed nor
        half-written, and one past its position. */
    bool isUnreadCommand (std::uint64_t old, std::uint32_t k) noexcept
    {
        // In generation 1, cell 3 starts at 0x100000003 and holds 0x100000004 once filled, a
        // remainder of 1. After draining it holds 0x100000023, a remainder of 0.
        return old != 0 && old != kClosed && (old & kBusyBit) == 0 && ((old - k) % kMailboxCells) == 1;
    }

    void loadUuid (std::uint8_t* slot, std::uint8_t* out) noexcept { loadWords (slot + kSlotUuid, out, 16); }

    bool uuidEquals (std::uint8_t* slot, const std::uint8_t* uuid) noexcept
    {
        std::uint8_t u[16];
        loadUuid (slot, u);
        return std::memcmp (u, uuid, 16) == 0;
    }
} // namespace

void initTableHeader (std::uint8_t* header, std::uint32_t slotCount, std::uint32_t creatorPid) noexcept
{
    // Fields in pairs of u32 per word; each word is stored atomically, the magic last.
    sharedWord (header, kHeaderVersion).store (pack32 (kFormatVersion, slotCount), std::memory_order_relaxed);
    sharedWord (header, kHeaderSlotSize).store (pack32 (kSlotSize, kHeaderSize), std::memory_order_relaxed);
    sharedWord (header, kHeaderRecordSize).store (pack32 (kRecordSize, kCommandSize), std::memory_order_relaxed);
    sharedWord (header, kHeaderCells).store (pack32 (kMailboxCells, 0), std::memory_order_relaxed);
    sharedWord (header, kHeaderCreated).store (platform::wallClockMillis(), std::memory_order_relaxed);
    sharedWord (header, kHeaderCreatorPid).store (pack32 (creatorPid, 0), std::memory_order_relaxed);
    // The release order means that a reader who loads the magic with acquire and finds it also
    // sees the fields stored above.
    sharedWord (header, kHeaderMagic).store (kMagic, std::memory_order_release);
}

TableBus::TableBus() noexcept
    : clock (&platform::monotonicMillis),
      queryLiveness (&platform::processLiveness),
      ownPid (platform::currentProcessId()),
      ownStart (platform::processStartTime (platform::currentProcessId()))
{
}

const char* TableBus::name() const noexcept { return sharedTable ? "table-shared" : "table-local"; }

// The count and the shared flag are plain fields, so they are set before the slots pointer is
// stored with release. Operations load that pointer with acquire first and read the count after
// it.
void TableBus::bind (std::uint8_t* header, std::uint8_t* slots, std::uint32_t slotCount, bool shared) noexcept
{
    count = slotCount;
    sharedTable = shared;
    headerBase.store (header, std::memory_order_release);
    slotsBase.store (slots, std::memory_order_release);
}

// Clearing the slots pointer first makes later operations return at their null check. It does not
// wait for calls already running, so the caller has to have those finished.
void TableBus::unbind() noexcept
{
    slotsBase.store (nullptr, std::memory_order_release);
    headerBase.store (nullptr, std::memory_order_release);
    count = 0;
}

std::uint8_t* TableBus::slotAt (std::uint8_t* slots, std::uint32_t index) const noexcept { return slots + std::size_t { index } * kSlotSize; }

// The gate for owner operations. If a handle has generation 7 and the slot is evicted, the state
// is free and the check fails; once claimed again the slot is live with generation 8 and the check
// fails on the generation.
std::uint8_t* TableBus::ownedSlot (SlotHandle handle) const noexcept
{
    auto* slots = slotsBase.load (std::memory_order_acquire);
    if (slots == nullptr || handle.index < 0 || static_cast<std::uint32_t> (handle.index) >= count)
        return nullptr;
    auto* slot = slotAt (slots, static_cast<std::uint32_t> (handle.index));
    const auto w = sharedWord (slot, kSlotState).load (std::memory_order_acquire);
    if (generationOf (w) != handle.generation || stateOf (w) != static_cast<std::uint8_t> (SlotState::live))
        return nullptr;
    return slot;
}

// Relaxed order is enough, because no other data depends on these totals.
void TableBus::countInHeader (std::size_t offset) noexcept
{
    if (auto* header = headerBase.load (std::memory_order_acquire))
        sharedWord (header, offset).fetch_add (1, std::memory_order_relaxed);
}

// Only the slot's owner may call this, one thread at a time: the sequence is raised by a plain
// load and store, so two writers would spoil it. From 4 it goes to 5 during the copy and to 6
// after it.
void TableBus::writeRecord (std::uint8_t* slot, const MemberRecord& record) noexcept
{
    // A private copy first, so the sequence stays odd only for the copy into the slot.
    alignas (8) std::uint8_t buffer[kRecordSize];
    std::memcpy (buffer, record.bytes().data(), kRecordSize);

    auto sequence = sharedWord32 (slot, kSlotRecordSequence);
    const auto s = sequence.load (std::memory_order_relaxed);
    sequence.store (s + 1, std::memory_order_relaxed);
    // The odd sequence must be visible before any word of the new record.
    std::atomic_thread_fence (std::memory_order_release);
    storeWords (buffer, slot + kSlotRecord, kRecordSize);
    sequence.store (s + 2, std::memory_order_release);
}

// Gives up after kReadTries, so a writer that died with the sequence odd cannot hold the reader
// for ever. The output is written only after a copy whose sequence was even and unchanged.
bool TableBus::readRecord (std::uint8_t* slot, MemberRecord& out) noexcept
{
    auto sequence = sharedWord32 (slot, kSlotRecordSequence);
    alignas (8) std::uint8_t buffer[kRecordSize];
    for (int attempt = 0; attempt < kReadTries; ++attempt)
    {
        const auto s = sequence.load (std::memory_order_acquire);
        if ((s & 1u) != 0)
        {
            busCounters.readRetries.fetch_add (1, std::memory_order_relaxed);
            platform::spinPause();
            continue;
        }
        loadWords (slot + kSlotRecord, buffer, kRecordSize);
        // No word of the copy may be read after the second look at the sequence.
        std::atomic_thread_fence (std::memory_order_acquire);
        if (sequence.load (std::memory_order_relaxed) != s)
        {
            busCounters.readRetries.fetch_add (1, std::memory_order_relaxed);
            continue;
        }
        std::memcpy (out.data(), buffer, kRecordSize);
        return true;
    }
    busCounters.readsAbandoned.fetch_add (1, std::memory_order_relaxed);
    return false;
}

// Opens the mailbox for a new tenancy or closes it, and returns how many unread commands were
// lost. An exchange is used so that the old value can be judged in the same step. A sender halfway
// through a cell then fails its own compare-exchange and reports a lost race. In generation 2,
// cell 3 opens at 0x200000003.
std::uint64_t TableBus::exchangeCells (std::uint8_t* slot, bool close, std::uint64_t generation) noexcept
{
    std::uint64_t dropped = 0;
    for (std::uint32_t k = 0; k < kMailboxCells; ++k)
    {
        const auto fresh = close ? kClosed : (generation << 32) + k;
        const auto old = sharedWord (slot, kSlotCells + k * kCellSize + kCellSequence).exchange (fresh, std::memory_order_acq_rel);
        if (isUnreadCommand (old, k))
            ++dropped;
    }
    return dropped;
}

// Returns an invalid handle when the table is unbound or no slot can be had.
SlotHandle TableBus::claim (const MemberIdentity& identity, const MemberRecord& record) noexcept
{
    auto* slots = slotsBase.load (std::memory_order_acquire);
    if (slots == nullptr)
        return {};
    const auto now = clock();

    // The first pass takes free slots only, the second also those whose owner seems gone, and the
    // third may also override senders that are still counted in.
    for (int pass = 1; pass <= 3; ++pass)
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            auto* slot = slotAt (slots, i);
            auto state = sharedWord (slot, kSlotState);
            // This value is the one the compare-exchange below expects, so a state change after
            // this load makes the claim fail.
            const auto w = state.load (std::memory_order_acquire);
            const auto heartbeatAt = sharedWord (slot, kSlotHeartbeat).load (std::memory_order_acquire);
            bool takeOver = false;

            if (stateOf (w) != static_cast<std::uint8_t> (SlotState::free))
            {
                // In a table that is not shared, a slot in use is never taken over.
                if (pass == 1 || ! sharedTable)
                    continue;
                const auto age = ageOf (now, heartbeatAt);
                const auto st = stateOf (w);
                // A claiming slot may still hold its previous tenant's heartbeat and start time.
                // For both passing states the freshness test is therefore skipped and the process
                // query gets 0 as the start time.
                const bool transient = st == static_cast<std::uint8_t> (SlotState::claiming) || st == static_cast<std::uint8_t> (SlotState::leaving);
                if (! transient && age < kFreshMillis)
                    continue;
                const auto owner = pidOf (w);
                const auto slotStart = sharedWord (slot, kSlotProcessStart).load (std::memory_order_relaxed);
                if (owner == ownPid)
                {
                    // Only an earlier process that had our id leaves such a slot behind.
                    if (transient || slotStart == 0 || ownStart == 0 || slotStart == ownStart)
                        continue;
                }
                else if (livenessQueries)
                {
                    const auto l = queryLiveness (owner, transient ? 0 : slotStart);
                    // An undetermined owner keeps its slot until the heartbeat is old enough; a
                    // live one keeps it however old the heartbeat is.
                    if (l == Liveness::alive || (l == Liveness::undetermined && age < kUndeterminedOwnerMillis))
                        continue;
                }
                else if (age < kUndeterminedOwnerMillis)
                {
                    continue;
                }
                takeOver = true;
            }

            const auto generation = generationOf (w);
            const auto senders = sharedWord (slot, kSlotSenders).load (std::memory_order_acquire);
            bool forced = false;
            // The senders word holds a generation in its high half and a count in its low half:
            // 0x500000002 is two senders in generation 5. While they are counted in, resetting the
            // mailbox could pull cells from under them, so the slot is passed over unless the
            // claim is forced.
            if ((senders >> 32) == generation && (senders & 0xffffffffu) != 0)
            {
                // By age, so that a heartbeat near the end of its range cannot wrap into "old".
                forced = pass == 3 && now >= heartbeatAt && now - heartbeatAt >= kForcedClaimMillis;
                if (! forced)
                {
                    // Counted in the first pass only, so that one claim does not count the same
                    // free slot three times.
                    if (pass == 1)
                        busCounters.deferredClaims.fetch_add (1, std::memory_order_relaxed);
                    continue;
                }
            }

            // After 0xffffff the generation starts again at 0.
            const auto g = (generation + 1) & kGenerationMask;
            auto expected = w;
            // Of several claimers that saw the same state, one wins; the others go on to the next
            // slot.
            if (! state.compare_exchange_strong (expected, stateWord (SlotState::claiming, identity.processId, g), std::memory_order_acq_rel))
                continue;

            if (forced)
                busCounters.forcedClaims.fetch_add (1, std::memory_order_relaxed);

            sharedWord (slot, kSlotMemberId).store (identity.memberId, std::memory_order_relaxed);
            sharedWord (slot, kSlotProcessStart).store (identity.processStartTime, std::memory_order_relaxed);
            sharedWord (slot, kSlotHeartbeat).store (now, std::memory_order_relaxed);
            storeWords (identity.uuid.bytes.data(), slot + kSlotUuid, 16);
            sharedWord (slot, kSlotMemberStart).store (identity.memberStartTime, std::memory_order_relaxed);
            auto sequence = sharedWord32 (slot, kSlotRecordSequence);
            // Must be even before writeRecord runs: starting from an odd number, it would show
            // readers an even one during the copy.
            if ((sequence.load (std::memory_order_relaxed) & 1u) != 0)
                sequence.fetch_add (1, std::memory_order_release); // a writer died mid-record

            const auto dropped = exchangeCells (slot, false, g);
            // Positions carry the generation in their high half. In generation 2 they start at
            // 0x200000000, a multiple of 32 and so cell 0, and a sender holding an older
            // generation finds them out of its range.
            sharedWord (slot, kSlotDequeue).store (g << 32, std::memory_order_release);
            sharedWord (slot, kSlotSenders).store (g << 32, std::memory_order_release);
            sharedWord (slot, kSlotEnqueue).store (g << 32, std::memory_order_release);
            if (dropped != 0)
                busCounters.droppedCommands.fetch_add (dropped, std::memory_order_relaxed);

            writeRecord (slot, record);
            // Stored last and with release: whoever sees the slot live also sees the identity,
            // mailbox and record written above.
            state.store (stateWord (SlotState::live, identity.processId, g), std::memory_order_release);

            countInHeader (kHeaderClaims);
            if (takeOver)
            {
                countInHeader (kHeaderTakeOvers);
                busCounters.takeOvers.fetch_add (1, std::memory_order_relaxed);
            }
            return { static_cast<std::int32_t> (i), g };
        }
    }
    return {};
}

// False means that the handle no longer names a live slot and nothing was written.
bool TableBus::publish (SlotHandle handle, const MemberRecord& record) noexcept
{
    auto* slot = ownedSlot (handle);
    if (slot == nullptr)
        return false;
    // A member's uuid can change while it holds the slot. Send finds its target by the slot's
    // copy, so that copy has to follow the record.
    if (! uuidEquals (slot, record.bytes().data() + kRecordUuid))
        storeWords (record.bytes().data() + kRecordUuid, slot + kSlotUuid, 16);
    writeRecord (slot, record);
    sharedWord (slot, kSlotHeartbeat).store (clock(), std::memory_order_release);
    return true;
}

// The time given must come from the same clock as the bus's own, since ages are taken as the
// difference between the two.
bool TableBus::heartbeat (SlotHandle handle, std::uint64_t nowMillis) noexcept
{
    auto* slot = ownedSlot (handle);
    if (slot == nullptr)
        return false;
    sharedWord (slot, kSlotHeartbeat).store (nowMillis, std::memory_order_release);
    return true;
}

int TableBus::forEachMember (FunctionRef<void (const MemberVisit&)> visitor, bool includeStale, bool evictDead) noexcept
{
    auto* slots = slotsBase.load (std::memory_order_acquire);
    if (slots == nullptr)
        return 0;
    const auto now = clock();
    int visited = 0;
    // One visit is reused for all slots, so a visitor must copy what it wants to keep.
    MemberVisit visit;

    for (std::uint32_t i = 0; i < count; ++i)
    {
        auto* slot = slotAt (slots, i);
        auto state = sharedWord (slot, kSlotState);
        const auto w = state.load (std::memory_order_acquire);
        if (stateOf (w) != static_cast<std::uint8_t> (SlotState::live))
            continue;
        const auto age = ageOf (now, sharedWord (slot, kSlotHeartbeat).load (std::memory_order_acquire));
        std::uint8_t liveness = 0;
        bool evict = false;

        // A process query is made only for an old heartbeat, which spares live members the cost on
        // each pass.
        if (sharedTable && age >= kFreshMillis)
        {
            const auto owner = pidOf (w);
            const auto slotStart = sharedWord (slot, kSlotProcessStart).load (std::memory_order_relaxed);
            if (owner == ownPid)
            {
                evict = slotStart != 0 && ownStart != 0 && slotStart != ownStart;
            }
            else if (! livenessQueries)
            {
                liveness = static_cast<std::uint8_t> (Liveness::undetermined);
            }
            else
            {
                const auto l = queryLiveness (owner, slotStart);
                liveness = static_cast<std::uint8_t> (l);
                evict = l == Liveness::noSuchProcess || l == Liveness::pidReused || l == Liveness::exited
                     || (l == Liveness::undetermined && age >= kUndeterminedOwnerMillis);
            }
        }

        if (evict)
        {
            // A dead member's slot is skipped either way; this flag only decides whether it is
            // freed as well.
            if (! evictDead)
                continue;
            auto expected = w;
            // Free, no owner; the generation is kept so old handles stay invalid.
            if (state.compare_exchange_strong (expected, stateWord (SlotState::free, 0, generationOf (w)), std::memory_order_acq_rel))
            {
                // Restarts the slot's age, from which claim measures how long to wait before it
                // overrides leftover senders.
                sharedWord (slot, kSlotHeartbeat).store (now, std::memory_order_release);
                busCounters.evictions.fetch_add (1, std::memory_order_relaxed);
                countInHeader (kHeaderEvictions);
            }
            continue;
        }

        const bool stale = age >= kStaleMillis;
        if (stale && ! includeStale)
            continue;

        if (! readRecord (slot, visit.record))
            continue;
        // The slot may have been freed and claimed again during the copy. The record would then be
        // whole but belong to another tenancy than w.
        if (state.load (std::memory_order_acquire) != w)
        {
            busCounters.changedDuringRead.fetch_add (1, std::memory_order_relaxed);
            continue;
        }
        // Must come before the sanitiser, which seals a record it has changed and would so give a
        // damaged one a valid check.
        if (! visit.record.isValid())
        {
            busCounters.invalidRecords.fetch_add (1, std::memory_order_relaxed);
            continue;
        }
        sanitiseRecord (visit.record);

        visit.slotIndex = i;
        visit.generation = generationOf (w);
        visit.stale = stale;
        // Read again after the copy, so the age can be small even though stale was decided from an
        // earlier heartbeat.
        visit.ageMillis = ageOf (now, sharedWord (slot, kSlotHeartbeat).load (std::memory_order_acquire));
        visit.liveness = liveness;
        visitor (visit);
        ++visited;
    }
    return visited;
}

// Finds the target's slot, counts itself in as a sender, reserves a mailbox position, fills its
// cell and counts itself out. It does not wait for the target to read the command.
PostResult TableBus::send (const Uuid& target, const Command& command) noexcept
{
    auto* slots = slotsBase.load (std::memory_order_acquire);
    if (slots == nullptr)
        return PostResult::notFound;

    std::uint8_t* slot = nullptr;
    std::uint64_t w = 0;
    std::uint64_t targetMember = 0;
    for (std::uint32_t i = 0; i < count && slot == nullptr; ++i)
    {
        auto* candidate = slotAt (slots, i);
        const auto state = sharedWord (candidate, kSlotState);
        const auto seen = state.load (std::memory_order_acquire);
        if (stateOf (seen) != static_cast<std::uint8_t> (SlotState::live) || ! uuidEquals (candidate, target.bytes.data()))
            continue;
        const auto member = sharedWord (candidate, kSlotMemberId).load (std::memory_order_acquire);
        // The member id was read between two looks at the state. Without the second, it could
        // belong to a tenant that moved in meanwhile.
        if (state.load (std::memory_order_acquire) != seen)
            continue;
        slot = candidate;
        w = seen;
        targetMember = member;
    }
    if (slot == nullptr)
        return PostResult::notFound;

    // A copy, because the caller's command is const. It is sealed after the target is set, or the
    // check would not cover the ids that drain compares.
    Command out = command;
    out.setTargetUuid (target);
    out.setTargetMemberId (targetMember);
    out.seal();

    const auto g = generationOf (w);
    auto senders = sharedWord (slot, kSlotSenders);
    for (auto s = senders.load (std::memory_order_acquire);;)
    {
        // Another generation means that the slot has been claimed anew since the search.
        if ((s >> 32) != g)
            return PostResult::gone;
        if (senders.compare_exchange_weak (s, s + 1, std::memory_order_acq_rel))
            break;
    }

    const auto result = [&]() noexcept -> PostResult {
        // The member may have left between the search and the counting in, so the state is
        // compared once more.
        if (sharedWord (slot, kSlotState).load (std::memory_order_acquire) != w)
            return PostResult::gone;
        auto enqueue = sharedWord (slot, kSlotEnqueue);
        auto p = enqueue.load (std::memory_order_acquire);
        for (int attempt = 0; attempt < kSendAttempts; ++attempt)
        {
            if (p < (g << 32) || p >= ((g + 1) << 32))
                return PostResult::gone;
            auto* cell = slot + kSlotCells + (p % kMailboxCells) * kCellSize;
            auto sequence = sharedWord (cell, kCellSequence);
            const auto q = sequence.load (std::memory_order_acquire);
            // The cell is free for this position. With p = 0x100000005, cell 5 goes from p to p
            // with the busy bit, then to p + 1 when readable, and drain sets it to p + 32 for the
            // next lap.
            if (q == p)
            {
                if (! enqueue.compare_exchange_strong (p, p + 1, std::memory_order_acq_rel))
                    continue; // p now holds the position found
                // Stored before the busy mark, so that a drainer who finds the cell busy can ask
                // whether its writer still lives.
                sharedWord (cell, kCellWriterPid).store (ownPid, std::memory_order_relaxed);
                auto expected = p;
                if (! sequence.compare_exchange_strong (expected, p | kBusyBit, std::memory_order_acq_rel))
                    return PostResult::lostRace;
                storeWords (out.data(), cell + kCellCommand, Command::kSize);
                expected = p | kBusyBit;
                // Fails when the cell was closed, reset or skipped during the write; the command
                // then counts as not delivered.
                if (! sequence.compare_exchange_strong (expected, p + 1, std::memory_order_release, std::memory_order_relaxed))
                    return PostResult::lostRace;
                return PostResult::delivered;
            }
            // Tested before the difference below, because without its top bit this value would
            // look like a cell far ahead.
            if (q == kClosed)
                return PostResult::gone;
            // If p is 32 past the start and cell 0 still holds start + 1, the difference is -31. A
            // positive one means that another sender took the position, so p is loaded again.
            if (static_cast<std::int64_t> ((q & ~kBusyBit) - p) < 0)
                return PostResult::mailboxFull; // the cell still holds a command of the last lap
            p = enqueue.load (std::memory_order_acquire);
            platform::spinPause();
        }
        return PostResult::busy;
    }();

    // Reached whatever the result was. The count is lowered only in the same generation and above
    // 0: a forced claim may have reset the word, and subtracting from a zero count would borrow
    // from the generation.
    for (auto s = senders.load (std::memory_order_acquire); (s >> 32) == g && (s & 0xffffffffu) != 0;)
        if (senders.compare_exchange_weak (s, s - 1, std::memory_order_acq_rel))
            break;
    return result;
}

// Returns the number of commands passed to the visitor. Rejected ones use up iterations but are
// not counted. The watch has to be kept between calls, since a stall is timed across them.
int TableBus::drain (SlotHandle handle, StallWatch& watch, FunctionRef<void (const Command&)> visitor, int maxCommands) noexcept
{
    auto* slot = ownedSlot (handle);
    if (slot == nullptr)
        return 0;
    const auto owner = sharedWord (slot, kSlotMemberId).load (std::memory_order_acquire);
    auto dequeue = sharedWord (slot, kSlotDequeue);
    auto p = dequeue.load (std::memory_order_acquire);
    int delivered = 0;
    Command command;

    const auto advance = [&] {
        ++p;
        dequeue.store (p, std::memory_order_release);
        // The watch belongs to one position, so it starts afresh with the next.
        watch = {};
    };

    for (int iteration = 0; iteration < kDrainIterations && delivered < maxCommands; ++iteration)
    {
        auto* cell = slot + kSlotCells + (p % kMailboxCells) * kCellSize;
        auto sequence = sharedWord (cell, kCellSequence);
        const auto q = sequence.load (std::memory_order_acquire);

        if (q == p + 1)
        {
            // The command is copied out before the cell is handed back, as a sender may overwrite
            // it from then on. The visitor runs last, with the cell already free, and a command
            // that fails a check below is dropped for good.
            loadWords (cell + kCellCommand, command.data(), Command::kSize);
            sequence.store (p + kMailboxCells, std::memory_order_release);
            advance();
            if (! command.hasValidCheck())
                busCounters.badCheckCommands.fetch_add (1, std::memory_order_relaxed);
            else if (command.targetMemberId() != owner)
                busCounters.misaddressedCommands.fetch_add (1, std::memory_order_relaxed);
            else
            {
                visitor (command);
                ++delivered;
            }
            continue;
        }

        if (sharedWord (slot, kSlotEnqueue).load (std::memory_order_acquire) <= p)
            break; // empty
        const auto now = clock();
        // The position is reserved but not readable yet. The first sight only starts the timer; a
        // later call finds the same position and measures from there.
        if (watch.position != p)
        {
            watch = { p, now };
            break;
        }
        if (now - watch.since < kStalledCellMillis)
            break;
        // Only a cell reserved but untouched, or one marked busy, may be skipped. The untouched
        // one needs no process query: its sender's step to busy will fail and report a lost race.
        if (q != p && q != (p | kBusyBit))
            break;
        if (q == (p | kBusyBit))
        {
            // A sender claimed the cell and never finished: skip it only when that sender is gone.
            const auto writer = static_cast<std::uint32_t> (sharedWord (cell, kCellWriterPid).load (std::memory_order_relaxed));
            // This process is plainly alive, so its own unfinished write is waited for.
            if (writer == ownPid || ! sharedTable)
                break;
            const auto l = queryLiveness (writer, 0);
            const bool skip = l == Liveness::noSuchProcess || l == Liveness::exited
                           || (l == Liveness::undetermined && now - watch.since >= kStalledUnknownCellMillis);
            if (! skip)
                break;
        }
        auto expected = q;
        // If the sender finishes just now, the exchange fails and the next iteration reads the
        // command normally.
        if (sequence.compare_exchange_strong (expected, p + kMailboxCells, std::memory_order_acq_rel))
        {
            busCounters.stalledCells.fetch_add (1, std::memory_order_relaxed);
            advance();
        }
    }
    return delivered;
}

// Goes through leaving to free, so the mailbox is closed before the slot can be claimed as free.
// The senders word is left alone: a later claim must still see who is inside.
void TableBus::release (SlotHandle handle) noexcept
{
    auto* slot = ownedSlot (handle);
    if (slot == nullptr)
        return;
    auto state = sharedWord (slot, kSlotState);
    // Expects a live slot of this very generation, so a release that comes after an eviction or
    // another release changes nothing.
    const auto w = stateWord (SlotState::live, pidOf (state.load (std::memory_order_acquire)), handle.generation);
    auto expected = w;
    if (! state.compare_exchange_strong (expected, stateWord (SlotState::leaving, pidOf (w), handle.generation), std::memory_order_acq_rel))
        return;
    const auto dropped = exchangeCells (slot, true, 0);
    if (dropped != 0)
        busCounters.droppedCommands.fetch_add (dropped, std::memory_order_relaxed);
    const std::uint8_t zero[16] {};
    storeWords (zero, slot + kSlotUuid, 16);
    sharedWord (slot, kSlotHeartbeat).store (clock(), std::memory_order_release);
    // The generation stays as it was; the next claim raises it.
    state.store (stateWord (SlotState::free, 0, handle.generation), std::memory_order_release);
}
} // namespace sennwick::peers
