/*
 * Waits on its own thread until a deadline or a stop request, whichever comes first, and runs the
 * function only after the deadline. lock guards stopFlag, which is never cleared again, so a
 * stopped object cannot time a second wait.
 */
#include "ui/kit/Watchdog.h"

#include <chrono>

namespace orvane::updates
{
Watchdog::Watchdog (int timeout, std::function<void()> onTimeout)
    : timeoutMs (timeout), function (std::move (onTimeout))
{
}

Watchdog::~Watchdog()
{
    stop();
}

bool Watchdog::start()
{
    if (thread.joinable())
        return false;

    try
    {
        thread = std::thread ([this] { run(); });
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

void Watchdog::stop()
{
    {
        const std::lock_guard<std::mutex> held (lock);
        stopFlag = true;
    }
    wake.notify_all();

    // A thread cannot join itself, so a stop() made from inside the function only sets the flag.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

void Watchdog::run()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto timeout = std::chrono::milliseconds (std::max (timeoutMs, 0));
    // A time-out too long for the clock ends at its last time point instead of overflowing.
    const auto deadline = timeout > Clock::time_point::max() - start ? Clock::time_point::max() : start + timeout;
    constexpr auto slice = std::chrono::hours (24);

    std::unique_lock<std::mutex> held (lock);
    while (! stopFlag)
    {
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        wake.wait_for (held, std::min<Clock::duration> (deadline - now, slice));
    }

    if (stopFlag)
        return;

    // The lock is released first, so that stop() is not blocked on it while the function runs.
    held.unlock();
    if (function)
        function();
}
} // namespace orvane::updates
