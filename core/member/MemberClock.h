#pragma once
#include <cstdint>

namespace sennwick::stage
{
/** The two clocks a stage member reads. The member's timing rules (the 250, 700, 2000, 2001
    and 3000 ms windows) are all measured on it, so tests drive them with a clock of their own
    instead of waiting. Read on the message thread, and by StageMember::noteStateRestored on
    the thread that restores a state. */
class MemberClock
{
public:
    virtual ~MemberClock() = default;

    /** Milliseconds of a monotonic clock that does not count sleep. */
    virtual std::uint64_t monotonicMillis() const = 0;

    /** Wall-clock milliseconds since 1970-01-01 UTC. */
    virtual std::uint64_t wallClockMillis() const = 0;

    /** The clocks of the operating system. */
    static const MemberClock& system();
};
} // namespace sennwick::stage
