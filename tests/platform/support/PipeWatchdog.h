#pragma once
// A deadline for code that must never open a named pipe (opening one waits for a writer).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace sennwick::testsupport
{
/** Guards code that must never open a named pipe: when it still runs after the deadline, the
    pipe's write end is opened, which frees a reader blocked opening it, and the test fails
    saying so instead of hanging. */
class PipeWatchdog
{
public:
    PipeWatchdog (std::string pipe, std::chrono::seconds limit)
        : watcher ([this, path = std::move (pipe), limit] {
              std::unique_lock lock (mutex);
              if (wake.wait_for (lock, limit, [this] { return done; }))
                  return;
              if (const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                  ::close (fd);
              ADD_FAILURE() << path << " was opened: the code under test waited on the pipe for " << limit.count() << " s";
          })
    {
    }

    ~PipeWatchdog()
    {
        {
            std::lock_guard lock (mutex);
            done = true;
        }
        wake.notify_all();
        watcher.join();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread watcher;
};
} // namespace sennwick::testsupport
