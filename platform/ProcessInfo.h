#pragma once
#include <cstddef>
#include <cstdint>

namespace sennwick::platform
{
/** What a process query found out about the owner of a shared slot. */
enum class Liveness : std::uint8_t
{
    alive = 0,
    noSuchProcess = 1,
    pidReused = 2,    // a process runs under that id, but it started at another time
    exited = 3,       // a zombie or a dying process
    undetermined = 4, // the process cannot be queried
};

/** The id of the calling process. */
std::uint32_t currentProcessId() noexcept;

/** The start time of a process in microseconds since boot (from /proc/PID/stat), plus 1 so
    that a readable time is never 0. 0 when the process cannot be read. Only ever compared for
    equality. */
std::uint64_t processStartTime (std::uint32_t pid) noexcept;

/** Whether the process pid still runs; with a non-zero startTime, also whether it is still the
    process that started at that time. */
Liveness processLiveness (std::uint32_t pid, std::uint64_t startTime) noexcept;

/** The parent's id of a process (PPid in /proc/PID/status); 0 when it cannot be read. */
std::uint32_t parentProcessId (std::uint32_t pid) noexcept;

/** The number of threads of the calling process (Threads in /proc/self/status); 0 when it
    cannot be read. */
int currentThreadCount() noexcept;

/** Writes the base name of the process's executable into out as UTF-8, cut at a character
    boundary to fit and zero-terminated; empty when the process cannot be queried. */
void processImageName (std::uint32_t pid, char* out, std::size_t outSize) noexcept;

/** A spin-wait hint to the processor (pause); no system call. Safe on any thread. */
void spinPause() noexcept;

/** Sleeps the calling thread for ms milliseconds. */
void sleepMillis (unsigned ms) noexcept;
} // namespace sennwick::platform
