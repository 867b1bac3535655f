/*
 * Answers questions about processes by reading /proc, and offers a spin hint and a sleep beside
 * that. Queries that take a process id check its range first, read a small file into a buffer on
 * the stack and pick their field out of the text. processStartTime and processLiveness share
 * readStat and ticksToMicros, so a time stored from the first can later be compared with what the
 * second finds. Failures come back as 0, an empty name or a Liveness value.
 */
#include "platform/ProcessInfo.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace sennwick::platform
{
namespace
{
    // The range matters for kill: as a pid_t, 0 would address the caller's own process group, and
    // a value above INT_MAX would turn negative and address a group too.
    bool validPid (std::uint32_t pid) noexcept { return pid > 0 && pid <= static_cast<std::uint32_t> (INT_MAX); }

    /** Reads a small /proc file whole into buf (zero-terminated). Returns the length, or -1. */
    long readProcFile (std::uint32_t pid, const char* leaf, char* buf, std::size_t size) noexcept
    {
        char path[64];
        std::snprintf (path, sizeof (path), "/proc/%u/%s", pid, leaf);
        const int fd = ::open (path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        std::size_t got = 0;
        // One read may return only part of the file, so reading goes on until end of file, an
        // error or a full buffer. One byte is kept back for the terminating zero.
        while (got + 1 < size)
        {
            const auto n = ::read (fd, buf + got, size - 1 - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t> (n);
        }
        ::close (fd);
        buf[got] = 0;
        return static_cast<long> (got);
    }

    struct StatFields
    {
        char state = 0;
        std::uint64_t startTicks = 0;
    };

    /** Parses /proc/PID/stat. The command name (field 2) is in parentheses and may itself hold
        spaces and parentheses, so the fields after it are counted from the last ')'. */
    bool readStat (std::uint32_t pid, StatFields& out) noexcept
    {
        char buf[1024];
        if (readProcFile (pid, "stat", buf, sizeof (buf)) <= 0)
            return false;
        const char* close = std::strrchr (buf, ')');
        if (close == nullptr || close[1] != ' ')
            return false;
        // For "42 (a) b) S 1 ..." the last ')' is the one before " S", so p lands on the S.
        const char* p = close + 2;
        out.state = *p;
        // p is at field 3 (state); the start time is field 22.
        for (int field = 3; field < 22; ++field)
        {
            // Each pass steps over one space, so 19 passes lead from field 3 to field 22.
            p = std::strchr (p, ' ');
            if (p == nullptr)
                return false;
            ++p;
        }
        char* end = nullptr;
        out.startTicks = std::strtoull (p, &end, 10);
        // Without a digit at p, strtoull leaves end at p, and the line counts as unreadable.
        return end != p;
    }

    std::uint64_t ticksToMicros (std::uint64_t ticks) noexcept
    {
        static const long hz = [] { const long v = ::sysconf (_SC_CLK_TCK); return v > 0 ? v : 100; }();
        // Whole seconds and the remaining ticks are converted apart, which keeps the products
        // small even for large tick counts. With hz = 100, 12345 ticks give 123 * 1000000 + 45 *
        // 1000000 / 100 = 123450000.
        return ticks / static_cast<std::uint64_t> (hz) * 1'000'000u
             + ticks % static_cast<std::uint64_t> (hz) * 1'000'000u / static_cast<std::uint64_t> (hz);
    }

    /** Copies text into out, cut at a UTF-8 character boundary so that it fits with its zero. */
    void copyCut (const char* text, std::size_t length, char* out, std::size_t outSize) noexcept
    {
        if (outSize == 0)
            return;
        // When the text is cut, text[n] is the first byte left out; if it is a continuation byte
        // (10xxxxxx), the cut would split a character, so n moves back. The bytes 61 c3 a9 with
        // outSize 3 start at n = 2, step back over a9 to n = 1 and leave just 61.
        std::size_t n = length < outSize - 1 ? length : outSize - 1;
        if (n < length)
            while (n > 0 && (static_cast<unsigned char> (text[n]) & 0xc0) == 0x80)
                --n;
        std::memcpy (out, text, n);
        // n is at most outSize - 1, so this writes the terminator and also clears old bytes behind
        // it.
        std::memset (out + n, 0, outSize - n);
    }

    // Works on an explicit length because a readlink result has no terminating zero. Without a
    // slash the whole path is the base name.
    const char* baseName (const char* path, std::size_t length, std::size_t& baseLength) noexcept
    {
        std::size_t start = 0;
        for (std::size_t i = 0; i < length; ++i)
            if (path[i] == '/')
                start = i + 1;
        baseLength = length - start;
        return path + start;
    }
} // namespace

std::uint32_t currentProcessId() noexcept { return static_cast<std::uint32_t> (::getpid()); }

std::uint64_t processStartTime (std::uint32_t pid) noexcept
{
    StatFields stat;
    if (! validPid (pid) || ! readStat (pid, stat))
        return 0;
    return ticksToMicros (stat.startTicks) + 1;
}

Liveness processLiveness (std::uint32_t pid, std::uint64_t startTime) noexcept
{
    if (! validPid (pid))
        return Liveness::noSuchProcess;
    // Signal 0 delivers nothing and just checks that the process exists.
    if (::kill (static_cast<pid_t> (pid), 0) != 0 && errno == ESRCH)
        return Liveness::noSuchProcess;
    // EPERM: it exists but belongs to someone else; /proc still tells its state.
    StatFields stat;
    // The process may also end between kill and this read, which gives undetermined as well.
    if (! readStat (pid, stat))
        return Liveness::undetermined;
    // A zombie still has its id and kill succeeds on it, so the state letter has to decide. This
    // comes before the start time check: a dead process is reported as exited even if its start
    // time differs.
    if (stat.state == 'Z' || stat.state == 'X' || stat.state == 'x')
        return Liveness::exited;
    // Must stay the same formula as in processStartTime, or every live process would look like a
    // reused id.
    if (startTime != 0 && ticksToMicros (stat.startTicks) + 1 != startTime)
        return Liveness::pidReused;
    return Liveness::alive;
}

std::uint32_t parentProcessId (std::uint32_t pid) noexcept
{
    if (! validPid (pid))
        return 0;
    char buf[4096];
    if (readProcFile (pid, "status", buf, sizeof (buf)) <= 0)
        return 0;
    // The leading newline ties the match to the start of a line. The pattern has 6 characters, so
    // line + 6 is just behind the colon, and strtoul skips the blank space there.
    const char* line = std::strstr (buf, "\nPPid:");
    if (line == nullptr)
        return 0;
    char* end = nullptr;
    const auto value = std::strtoul (line + 6, &end, 10);
    if (end == line + 6 || value > static_cast<unsigned long> (INT_MAX))
        return 0;
    return static_cast<std::uint32_t> (value);
}

int currentThreadCount() noexcept
{
    char buf[4096];
    if (readProcFile (currentProcessId(), "status", buf, sizeof (buf)) <= 0)
        return 0;
    const char* line = std::strstr (buf, "\nThreads:");
    if (line == nullptr)
        return 0;
    char* end = nullptr;
    const auto value = std::strtol (line + 9, &end, 10);
    if (end == line + 9 || value < 0 || value > INT_MAX)
        return 0;
    return static_cast<int> (value);
}

void processImageName (std::uint32_t pid, char* out, std::size_t outSize) noexcept
{
    if (out == nullptr || outSize == 0)
        return;
    // Cleared first, so each early return below leaves an empty string.
    std::memset (out, 0, outSize);
    if (! validPid (pid))
        return;

    char path[64];
    std::snprintf (path, sizeof (path), "/proc/%u/exe", pid);
    char target[PATH_MAX];
    const auto length = ::readlink (path, target, sizeof (target));
    if (length > 0)
    {
        std::size_t baseLength = 0;
        const char* base = baseName (target, static_cast<std::size_t> (length), baseLength);
        copyCut (base, baseLength, out, outSize);
        return;
    }

    // No access to the executable link: argv[0], which (unlike comm) is not cut to 15 bytes.
    char cmdline[PATH_MAX];
    if (readProcFile (pid, "cmdline", cmdline, sizeof (cmdline)) <= 0)
        return;
    std::size_t baseLength = 0;
    // The arguments in cmdline are separated by zero bytes, so strlen stops at the end of argv[0].
    const char* base = baseName (cmdline, std::strlen (cmdline), baseLength);
    copyCut (base, baseLength, out, outSize);
}

void spinPause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile ("yield");
#endif
}

void sleepMillis (unsigned ms) noexcept
{
    // 1500 ms become 1 s and 500000000 ns; tv_nsec must stay below one second.
    timespec ts { static_cast<time_t> (ms / 1000), static_cast<long> (ms % 1000) * 1'000'000L };
    // When a signal interrupts the sleep, nanosleep stores the time left in ts, so the next call
    // sleeps just the rest.
    while (::nanosleep (&ts, &ts) != 0 && errno == EINTR) {}
}
} // namespace sennwick::platform
