#pragma once
// A deadline for a scope that waits on other threads: a render that never returns (a worker
// that never reports back) ends the test program with a message instead of hanging it.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace sennwick::testsupport
{
class Watchdog
{
public:
    explicit Watchdog (std::string what, std::chrono::seconds limit = std::chrono::seconds (60))
        : guard ([this, what = std::move (what), limit] {
              std::unique_lock lock (mutex);
              if (! ended.wait_for (lock, limit, [this] { return done; }))
              {
                  std::fprintf (stderr, "%s did not finish within %d s\n", what.c_str(), (int) limit.count());
                  std::abort();
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard lock (mutex);
            done = true;
        }
        ended.notify_one();
        guard.join();
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread guard;
};
} // namespace sennwick::testsupport
