/*
 * Passes an atomic word's address to the Linux futex call, for sleeping and waking within one
 * process.
 */
#include "platform/Futex.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sennwick::platform
{
// The kernel waits on the 32-bit word itself.
static_assert (sizeof (std::atomic<std::uint32_t>) == sizeof (std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free);

namespace
{
    std::uint32_t* wordAddress (const std::atomic<std::uint32_t>& word) noexcept
    {
        return const_cast<std::uint32_t*> (reinterpret_cast<const std::uint32_t*> (&word));
    }
} // namespace

// The kernel compares the word with expected before sleeping, so a change made just before the
// call is not missed. The null timeout sets no time limit.
void futexWait (const std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept
{
    (void) ::syscall (SYS_futex, wordAddress (word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futexWakeAll (std::atomic<std::uint32_t>& word) noexcept
{
    (void) ::syscall (SYS_futex, wordAddress (word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}
} // namespace sennwick::platform
