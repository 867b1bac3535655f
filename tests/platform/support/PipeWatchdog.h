#pragma once
// A deadline for code that must never open a named pipe (opening one waits for a writer).
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace sennwick::testsupport
{
/** Guards code that must never open a named pipe: when it still runs after the deadline, the
    pipe's write end is opened, which frees a reader blocked opening it, and the test fails
    saying so instead of hanging. */
class PipeWatchdog
{
public:
    PipeWatchdog (std::string pipe, std::chrono::seconds limit)
        : deadline (limit, [path = std::move (pipe), limit] {
              if (const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                  ::close (fd);
              ADD_FAILURE() << path << " was opened: the code under test waited on the pipe for " << limit.count() << " s";
          })
    {
    }

private:
    test::ScopeDeadline deadline;
};
} // namespace sennwick::testsupport
