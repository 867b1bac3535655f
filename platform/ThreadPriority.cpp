#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sennwick::platform
{
void lowerCurrentThreadPriority() noexcept
{
    // On Linux the nice value is per thread when set through the thread's own id.
    const auto tid = static_cast<id_t> (::syscall (SYS_gettid));
    (void) ::setpriority (PRIO_PROCESS, tid, 19);
}
} // namespace sennwick::platform
