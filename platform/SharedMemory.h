#pragma once
#include <cstddef>
#include <cstdint>

namespace sennwick::platform
{
/** One named POSIX shared-memory object of the user, mapped read-write into this process.

    The creator makes it with O_CREAT|O_EXCL, mode 0600, and sizes it; the object starts
    zero-filled. An opener of an existing object waits until it has reached the size asked for
    (the creator may not have sized it yet). An object that another user owns, or that others
    may open, is refused: nobody but this user may write into our mapping. The product never
    unlinks the object (a later process would then split the session); tests use their own
    names and call unlinkName. */
class SharedMemory
{
public:
    enum class Failure
    {
        none,
        name,     // the name is not a valid shared-memory name
        create,   // shm_open, ftruncate, or the object is not safely ours
        tooSmall, // an existing object never reached the size asked for
        map,      // mmap
    };

    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory (const SharedMemory&) = delete;
    SharedMemory& operator= (const SharedMemory&) = delete;

    /** Creates or opens the object name (starting with '/') of size bytes and maps it. An
        opener waits up to waitMillis for the object to reach that size. Closes first. */
    bool open (const char* name, std::size_t size, std::uint64_t waitMillis) noexcept;

    /** Unmaps and closes; the object itself stays. */
    void close() noexcept;

    void* data() const noexcept { return view; }
    std::size_t size() const noexcept { return viewSize; }
    /** True when this call of open created the object. */
    bool created() const noexcept { return didCreate; }
    /** errno of the failing step of the last open (0 when it succeeded). */
    int error() const noexcept { return lastError; }
    Failure failure() const noexcept { return lastFailure; }

    /** Removes the name, for tests and tools only. Returns true when it existed. */
    static bool unlinkName (const char* name) noexcept;

    /** The system page size in bytes. */
    static std::size_t pageSize() noexcept;

    /** The real user id of this process (the mapping's name carries it). */
    static std::uint32_t userId() noexcept;

private:
    void* view = nullptr;
    std::size_t viewSize = 0;
    bool didCreate = false;
    int lastError = 0;
    Failure lastFailure = Failure::none;
};
} // namespace sennwick::platform
