#pragma once
// A deadline for a scope that waits on other threads: a render that never returns (a worker
// that never reports back) ends the test program with a message instead of hanging it.
#include "support/Deadline.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace sennwick::testsupport
{
class Watchdog
{
public:
    explicit Watchdog (std::string what, std::chrono::seconds limit = std::chrono::seconds (60))
        : deadline (limit, [what = std::move (what), limit] {
              std::fprintf (stderr, "%s did not finish within %d s\n", what.c_str(), (int) limit.count());
              std::abort();
          })
    {
    }

private:
    test::ScopeDeadline deadline;
};
} // namespace sennwick::testsupport
