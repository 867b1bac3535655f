/*
 * Supplies the peers tests with a slot table, time and liveness that a test controls, and
 * predictable identities and records. recordFor() builds on uuidOf(), and identityFor() takes the
 * matching identity out of a record. The fake time and liveness are single inline variables for
 * the whole test program, so a value set in one test stays until it is set again.
 */
#pragma once
// Helpers shared by the peers tests: a slot table in test memory, a clock the test moves, and
// records and identities made to order.
#include "core/peers/TableBus.h"
#include "platform/Clock.h"
#include "platform/ProcessInfo.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace peertest
{
using namespace sennwick::peers;
using sennwick::stage::MemberRecord;
using sennwick::stage::Uuid;

inline std::atomic<std::uint64_t> fakeNow { 1'000'000 };
inline std::uint64_t fakeClock() noexcept { return fakeNow.load(); }

inline std::atomic<Liveness> fakeLiveness { Liveness::alive };
inline Liveness fakeQuery (std::uint32_t, std::uint64_t) noexcept { return fakeLiveness.load(); }

/** A table in the test's own memory; shared or not as asked. */
class TestTable : public TableBus
{
public:
    // The 64-bit elements keep the slot words aligned for atomic access. The header is written
    // before bind(), so the bus starts on an initialised table.
    explicit TestTable (bool shared = false, std::uint32_t slots = layout::kSlotCount)
        : memory (layout::tableBytes (slots) / 8, 0)
    {
        initTableHeader (bytes(), slots, sennwick::platform::currentProcessId());
        bind (bytes(), bytes() + layout::kHeaderSize, slots, shared);
    }
    /** Binds other memory (e.g. another "process's" view of the same table). */
    TestTable (TestTable& same, bool shared) { bind (same.bytes(), same.bytes() + layout::kHeaderSize, same.slotCount(), shared); }

    std::uint8_t* bytes() noexcept { return memory.empty() ? nullptr : reinterpret_cast<std::uint8_t*> (memory.data()); }
    std::uint8_t* slot (int i) noexcept { return bytes() + layout::kHeaderSize + std::size_t (i) * layout::kSlotSize; }
    std::uint64_t headerWord (std::size_t offset) noexcept { return layout::sharedWord (bytes(), offset).load(); }

private:
    std::vector<std::uint64_t> memory;
};

// Only the low 16 bits of n count, so n and n + 65536 give the same uuid. Byte 15 keeps even
// uuidOf (0) from being all zero.
inline Uuid uuidOf (int n)
{
    Uuid u;
    u.bytes[0] = static_cast<std::uint8_t> (n);
    u.bytes[1] = static_cast<std::uint8_t> (n >> 8);
    u.bytes[15] = 0xa5;
    return u;
}

// A higher n means a later start: recordFor (2, pid, 2000) starts at 2002. Change a field
// afterwards and seal() is due again.
inline MemberRecord recordFor (int n, std::uint32_t pid = sennwick::platform::currentProcessId(), std::uint64_t start = 1000)
{
    MemberRecord r;
    r.setUuid (uuidOf (n));
    r.setProcessId (pid);
    r.setMemberId (0x1000u + static_cast<std::uint64_t> (n));
    r.setStartTime (start + static_cast<std::uint64_t> (n));
    r.setZ (0.5f);
    r.setWidth (100.0f);
    r.setAir (100.0f);
    r.setGlobal (1, 100.0f);
    r.setLevel (-120.0f);
    for (int b = 0; b < MemberRecord::kNumBands; ++b)
        r.setBandLevel (b, -120.0f);
    r.setMembersSeen (1);
    r.seal();
    return r;
}

inline MemberIdentity identityFor (const MemberRecord& r, std::uint64_t processStart = 0)
{
    MemberIdentity id;
    id.uuid = r.uuid();
    id.processId = r.processId();
    id.memberId = r.memberId();
    id.processStartTime = processStart;
    id.memberStartTime = r.startTime();
    return id;
}

inline int countMembers (PeerBus& bus, bool includeStale = false, bool evict = false)
{
    return bus.forEachMember ([] (const MemberVisit&) {}, includeStale, evict);
}
} // namespace peertest
