/*
 * Checks process queries and shared memory against the real system. A process is known by its id
 * and its start time together, since ids are handed out again; the tests ask about this process, a
 * forked child before and after reaping, and ids that name no process. The shared memory tests
 * either open one name through two objects or prepare an unsuitable object by hand. The last test
 * counts threads before, during and after a worker's life.
 */
#include "platform/ProcessInfo.h"
#include "platform/SharedMemory.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sennwick::platform;

TEST (ProcessInfo, OwnProcessIsAliveWithAStableStartTime)
{
    const auto pid = currentProcessId();
    EXPECT_EQ (pid, static_cast<std::uint32_t> (::getpid()));
    const auto start = processStartTime (pid);
    EXPECT_GT (start, 0u);
    EXPECT_EQ (processStartTime (pid), start);
    EXPECT_EQ (processLiveness (pid, start), Liveness::alive);
    // A start time of 0 leaves the comparison out, so the id alone decides.
    EXPECT_EQ (processLiveness (pid, 0), Liveness::alive);
    // The id is in use but the start time differs, so it counts as another process that was given
    // the same id.
    EXPECT_EQ (processLiveness (pid, start + 1), Liveness::pidReused);
    EXPECT_EQ (processLiveness (0, 0), Liveness::noSuchProcess);
    // As a signed pid_t this is -1, which names no single process.
    EXPECT_EQ (processLiveness (0xffffffffu, 0), Liveness::noSuchProcess);
    EXPECT_EQ (processStartTime (0), 0u);
    EXPECT_EQ (parentProcessId (pid), static_cast<std::uint32_t> (::getppid()));
    EXPECT_EQ (parentProcessId (0), 0u);
}

TEST (ProcessInfo, ExitedAndReapedChildren)
{
    // The child leaves through _exit, which skips the exit handlers and stream buffers it copied
    // from the test program.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit (0);
    ASSERT_GT (child, 0);
    // Until it is reaped the child is a zombie: exited.
    for (int i = 0; i < 1000 && processLiveness (static_cast<std::uint32_t> (child), 0) != Liveness::exited; ++i)
        ::usleep (1000);
    EXPECT_EQ (processLiveness (static_cast<std::uint32_t> (child), 0), Liveness::exited);
    // Reaping removes the zombie's entry, which turns the answer for the same id from exited to
    // noSuchProcess.
    int status = 0;
    ::waitpid (child, &status, 0);
    EXPECT_EQ (processLiveness (static_cast<std::uint32_t> (child), 0), Liveness::noSuchProcess);
}

TEST (ProcessInfo, ImageNameIsTheExecutablesBaseName)
{
    char name[64];
    processImageName (currentProcessId(), name, sizeof (name));
    EXPECT_EQ (std::string (name), "test_platform_ProcessInfoTest");
    // The name is cut to leave room for its zero: eight bytes hold the seven of "test_pl" and the
    // terminator.
    char tiny[8];
    processImageName (currentProcessId(), tiny, sizeof (tiny));
    EXPECT_EQ (std::string (tiny), "test_pl");
    // An id without a process still writes the buffer, so the name from the first call does not
    // linger.
    processImageName (0, name, sizeof (name));
    EXPECT_EQ (name[0], 0);
}

namespace
{
// A shared memory name that is unlinked before and after its test. The process id keeps test
// programs running side by side apart, and the first unlink clears an object left behind by a run
// that ended early.
struct ShmName
{
    ShmName() : name ("/sennwick.test.shm." + std::to_string (::getpid())) { SharedMemory::unlinkName (name.c_str()); }
    ~ShmName() { SharedMemory::unlinkName (name.c_str()); }
    std::string name;
};
} // namespace

TEST (SharedMemory, CreatorAndOpenerShareOnePrivateObject)
{
    ShmName n;
    SharedMemory a, b;
    ASSERT_TRUE (a.open (n.name.c_str(), 8192, 0));
    EXPECT_TRUE (a.created());
    ASSERT_TRUE (b.open (n.name.c_str(), 8192, 100));
    EXPECT_FALSE (b.created());
    static_cast<char*> (a.data())[100] = 42;
    EXPECT_EQ (static_cast<char*> (b.data())[100], 42);
    // The last byte reads as zero, so the opener has all 8192 bytes mapped and new memory starts
    // cleared.
    EXPECT_EQ (static_cast<char*> (b.data())[8191], 0);

    struct stat st {};
    const int fd = ::shm_open (n.name.c_str(), O_RDONLY, 0);
    ASSERT_GE (fd, 0);
    ::fstat (fd, &st);
    ::close (fd);
    EXPECT_EQ (st.st_mode & 0777, 0600u);
    EXPECT_EQ (SharedMemory::pageSize() % 4096, 0u);
}

TEST (SharedMemory, AnUndersizedOrForeignObjectIsRefused)
{
    ShmName n;
    // Made by hand at 4096 bytes, half of what open asks for below. O_EXCL makes sure that it is a
    // new object.
    int fd = ::shm_open (n.name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::ftruncate (fd, 4096), 0);
    SharedMemory m;
    EXPECT_FALSE (m.open (n.name.c_str(), 8192, 20)); // never reaches the size
    EXPECT_EQ (m.failure(), SharedMemory::Failure::tooSmall);
    EXPECT_EQ (m.data(), nullptr);

    // Others may open it: somebody else could post into it, so it is not ours to use.
    ASSERT_EQ (::ftruncate (fd, 8192), 0);
    // fchmod is not narrowed by the umask as a creation mode is. The size is now sufficient, so
    // only the mode is left as a reason to refuse.
    ASSERT_EQ (::fchmod (fd, 0666), 0);
    EXPECT_FALSE (m.open (n.name.c_str(), 8192, 20));
    EXPECT_EQ (m.failure(), SharedMemory::Failure::create);
    ::close (fd);

    EXPECT_FALSE (m.open ("no-slash", 8192, 0));
    EXPECT_EQ (m.failure(), SharedMemory::Failure::name);
}

TEST (ProcessInfo, ThreadCountFollowsAThread)
{
    // A sanitizer's runtime starts a helper thread of its own beside a program's first thread,
    // so one is made and joined before counting.
    std::thread ([] {}).join();
    const int before = sennwick::platform::currentThreadCount();
    ASSERT_GT (before, 0);
    std::atomic<bool> stop { false };
    std::thread worker ([&] { while (! stop) sennwick::platform::sleepMillis (1); });
    // The thread exists once its constructor returns, so no wait is needed. A failed ASSERT here
    // would return with the worker still joinable, and destroying it would end the program.
    EXPECT_EQ (sennwick::platform::currentThreadCount(), before + 1);
    stop = true;
    worker.join();
    EXPECT_EQ (sennwick::platform::currentThreadCount(), before);
}
