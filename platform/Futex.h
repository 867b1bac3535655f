#pragma once
#include <atomic>
#include <cstdint>

namespace sennwick::platform
{
/** Sleeps the calling thread while word holds expected, until futexWakeAll on the same word.
    It may return early (a signal, or the word changed before the kernel looked), so callers
    test the word again. One system call; no lock, no allocation. Any thread of this process. */
void futexWait (const std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept;

/** Wakes every thread of this process sleeping in futexWait on word. One system call; no lock,
    no allocation, safe on the audio thread. */
void futexWakeAll (std::atomic<std::uint32_t>& word) noexcept;

} // namespace sennwick::platform
