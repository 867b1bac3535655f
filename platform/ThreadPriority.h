#pragma once
#include <cstdint>

namespace sennwick::platform
{
/** Lowers the calling thread to the lowest scheduling priority (nice 19); a failure is
    ignored. For background workers that must never compete with audio or the UI. */
void lowerCurrentThreadPriority() noexcept;

/** The calling thread as a handle for adoptSchedulingOf; read without a system call, so the
    audio thread may ask for it. */
std::uintptr_t currentThreadHandle() noexcept;

/** Gives the calling thread the scheduling policy and priority of the thread that handle names,
    which must be alive for the call (a real-time policy only where the system allows it).
    Returns true when the calling thread runs with them afterwards. For a helper thread that
    works for the audio thread and must not be preempted where the audio thread is not. */
bool adoptSchedulingOf (std::uintptr_t handle) noexcept;
} // namespace sennwick::platform
