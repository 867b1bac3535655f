#pragma once

namespace sennwick::platform
{
/** Lowers the calling thread to the lowest scheduling priority (nice 19); a failure is
    ignored. For background workers that must never compete with audio or the UI. */
void lowerCurrentThreadPriority() noexcept;
} // namespace sennwick::platform
