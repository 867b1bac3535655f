#include "platform/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sennwick::platform
{
static_assert (sizeof (pthread_t) <= sizeof (std::uintptr_t));

void lowerCurrentThreadPriority() noexcept
{
    // On Linux the nice value is per thread when set through the thread's own id.
    const auto tid = static_cast<id_t> (::syscall (SYS_gettid));
    (void) ::setpriority (PRIO_PROCESS, tid, 19);
}

std::uintptr_t currentThreadHandle() noexcept
{
    return static_cast<std::uintptr_t> (::pthread_self());
}

bool adoptSchedulingOf (std::uintptr_t handle) noexcept
{
    int policy = 0;
    sched_param param {};
    if (::pthread_getschedparam (static_cast<pthread_t> (handle), &policy, &param) != 0)
        return false;
    // Without the right to a real-time policy this fails with EPERM and nothing changes.
    return ::pthread_setschedparam (::pthread_self(), policy, &param) == 0;
}
} // namespace sennwick::platform
