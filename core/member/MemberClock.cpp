/*
 * Forwards both readings to the platform layer through one stateless object, built at the first
 * call of system() and shared by its callers.
 */
#include "core/member/MemberClock.h"
#include "platform/Clock.h"

namespace sennwick::stage
{
namespace
{
class SystemMemberClock final : public MemberClock
{
public:
    std::uint64_t monotonicMillis() const override { return platform::monotonicMillis(); }
    std::uint64_t wallClockMillis() const override { return platform::wallClockMillis(); }
};
} // namespace

const MemberClock& MemberClock::system()
{
    static const SystemMemberClock clock;
    return clock;
}
} // namespace sennwick::stage
