#pragma once
// Deadlines for the waits in tests, so that what never comes fails the test with a message
// instead of stalling the run until ctest's own timeout. The bounds are generous: they catch
// hangs and say nothing about speed.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace sennwick::test
{
/** Polls done () until it holds or the time is up; returns whether it held. For waits on other
    threads; a wait on the message loop pumps it instead (testsupport::pumpUntil). */
template <typename Predicate>
bool waitUntil (Predicate&& done, std::chrono::milliseconds timeout = std::chrono::seconds (10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** Watches the scope it lives in from a thread of its own: when the scope has not ended by
    the deadline, expired () runs there (it fails the test, frees what the scope waits on, or
    ends the program). The destructor ends the watch and joins the watcher. */
class ScopeDeadline
{
public:
    template <typename Expired>
    ScopeDeadline (std::chrono::milliseconds timeout, Expired expired)
        : watcher ([this, timeout, expired = std::move (expired)]() mutable {
              std::unique_lock<std::mutex> held (lock);
              if (! wake.wait_for (held, timeout, [this] { return ended; }))
                  expired();
          })
    {
    }

    ~ScopeDeadline()
    {
        {
            const std::lock_guard<std::mutex> held (lock);
            ended = true;
        }
        wake.notify_all();
        watcher.join();
    }

    ScopeDeadline (const ScopeDeadline&) = delete;
    ScopeDeadline& operator= (const ScopeDeadline&) = delete;

private:
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    std::thread watcher; // last: it starts once the rest is made
};

/** Runs work () on the calling thread and watches it from another. A call that has not
    returned by the deadline cannot be taken back, and what it holds may still be in use, so
    the test fails with `what` and the program ends there. */
template <typename Work>
void returnsWithin (std::chrono::milliseconds timeout, const std::string& what, Work&& work)
{
    const ScopeDeadline deadline (timeout, [&what, timeout] {
        ADD_FAILURE() << what << " did not return within " << timeout.count() << " ms";
        std::fflush (stdout);
        std::_Exit (1);
    });
    work();
}
/** Joins a thread of the test, failing and ending the program as returnsWithin does when it
    has not finished by the deadline. */
inline void joinWithin (std::thread& thread, const std::string& what,
                        std::chrono::milliseconds timeout = std::chrono::seconds (30))
{
    returnsWithin (timeout, what, [&] { thread.join(); });
}
} // namespace sennwick::test
