#pragma once
#include "core/stage/MemberRecord.h"
#include "core/stage/Uuid.h"
#include "platform/ProcessInfo.h"

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace sennwick::peers
{
using stage::MemberRecord;
using stage::Uuid;
using platform::Liveness;

/** One tenancy of one slot: returned by claim, passed to every later owner operation. */
struct SlotHandle
{
    std::int32_t index = -1; // -1: no slot
    std::uint64_t generation = 0;

    bool valid() const noexcept { return index >= 0; }
    friend bool operator== (const SlotHandle&, const SlotHandle&) = default;
};

/** What a member claims a slot with. */
struct MemberIdentity
{
    Uuid uuid;
    std::uint32_t processId = 0;
    std::uint64_t memberId = 0;
    std::uint64_t processStartTime = 0; // as platform::processStartTime; 0 when unknown
    std::uint64_t memberStartTime = 0;  // wall-clock ms
};

/** One accepted record, as forEachMember hands it to its visitor. */
struct MemberVisit
{
    MemberRecord record;
    std::uint32_t slotIndex = 0;
    std::uint64_t generation = 0;
    bool stale = false;
    std::uint64_t ageMillis = 0;
    std::uint8_t liveness = 0; // a Liveness value; 0 when no process query was made
};

/** Kept by a drainer per slot: the position it saw unreadable and since when. */
struct StallWatch
{
    static constexpr std::uint64_t kNone = ~0ull;
    std::uint64_t position = kNone;
    std::uint64_t since = 0;
};

/** Anomalies a bus counts (it never throws and never reports them otherwise). Each counter is
    raised atomically: any thread of the process may be inside the bus. */
struct BusCounters
{
    std::atomic<std::uint64_t> readRetries { 0 };
    std::atomic<std::uint64_t> readsAbandoned { 0 };
    std::atomic<std::uint64_t> invalidRecords { 0 };
    std::atomic<std::uint64_t> changedDuringRead { 0 };
    std::atomic<std::uint64_t> evictions { 0 };
    std::atomic<std::uint64_t> takeOvers { 0 };
    std::atomic<std::uint64_t> droppedCommands { 0 };
    std::atomic<std::uint64_t> misaddressedCommands { 0 };
    std::atomic<std::uint64_t> badCheckCommands { 0 };
    std::atomic<std::uint64_t> stalledCells { 0 };
    std::atomic<std::uint64_t> deferredClaims { 0 };
    std::atomic<std::uint64_t> forcedClaims { 0 };
};

/** A non-owning reference to a callable, so visitors cost no allocation. */
template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R (Args...)>
{
public:
    template <typename F, typename = std::enable_if_t<! std::is_same_v<std::decay_t<F>, FunctionRef>>>
    FunctionRef (F&& f) noexcept // NOLINT: implicit on purpose, like a function pointer
        : object (const_cast<void*> (static_cast<const void*> (&f))),
          call ([] (void* o, Args... args) -> R { return (*static_cast<std::remove_reference_t<F>*> (o)) (std::forward<Args> (args)...); })
    {
    }

    R operator() (Args... args) const { return call (object, std::forward<Args> (args)...); }

private:
    void* object;
    R (*call) (void*, Args...);
};
} // namespace sennwick::peers
