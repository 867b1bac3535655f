/*
 * Creates or opens a named shared-memory object and maps it into the process. open tries an
 * exclusive creation first, and the process that wins it sets the size; the others open the
 * existing object and poll until it is large enough. Both paths then pass the same ownership check
 * and the same mmap, and a failure leaves the object unmapped with its reason in lastFailure and
 * lastError.
 */
#include "platform/SharedMemory.h"

#include "platform/Clock.h"
#include "platform/ProcessInfo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sennwick::platform
{
namespace
{
    bool validName (const char* name) noexcept
    {
        if (name == nullptr || name[0] != '/')
            return false;
        const auto length = std::strlen (name);
        // A lone "/" names nothing, and a second slash is refused because the name must be a
        // single component.
        return length > 1 && length < 250 && std::strchr (name + 1, '/') == nullptr;
    }

    /** Our own object, readable and writable by nobody else. */
    bool safelyOurs (const struct stat& st) noexcept
    {
        // The mask 077 covers all group and other bits: mode 0640 leaves 040 and is refused.
        return S_ISREG (st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
    }
} // namespace

SharedMemory::~SharedMemory() { close(); }

void SharedMemory::close() noexcept
{
    if (view != nullptr)
        ::munmap (view, viewSize);
    // Cleared so that a second close, or the destructor after it, does nothing.
    view = nullptr;
    viewSize = 0;
}

bool SharedMemory::open (const char* name, std::size_t size, std::uint64_t waitMillis) noexcept
{
    close();
    didCreate = false;
    lastError = 0;
    lastFailure = Failure::none;

    const auto fail = [this] (Failure f, int err) {
        lastFailure = f;
        lastError = err;
        return false;
    };

    if (! validName (name) || size == 0)
        return fail (Failure::name, EINVAL);

    // O_EXCL makes the kernel pick one creator when several processes start at once.
    int fd = ::shm_open (name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        didCreate = true;
        // The umask cannot widen 0600, but make the mode exact whatever it is.
        ::fchmod (fd, 0600);
        if (::ftruncate (fd, static_cast<off_t> (size)) != 0)
        {
            // Saved at once, since the clean-up calls below may change errno.
            const int err = errno;
            ::close (fd);
            // A zero-sized object of ours would only make every later opener wait and fail.
            ::shm_unlink (name);
            didCreate = false;
            return fail (Failure::create, err);
        }
    }
    else
    {
        if (errno != EEXIST)
            return fail (Failure::create, errno);
        fd = ::shm_open (name, O_RDWR | O_CLOEXEC, 0);
        if (fd < 0)
            return fail (Failure::create, errno);
    }

    struct stat st {};
    const auto start = monotonicMillis();
    for (;;)
    {
        if (::fstat (fd, &st) != 0)
        {
            const int err = errno;
            ::close (fd);
            return fail (Failure::create, err);
        }
        if (! safelyOurs (st))
        {
            ::close (fd);
            return fail (Failure::create, EACCES);
        }
        // A larger object is accepted too, but just its first size bytes are mapped.
        if (static_cast<std::uint64_t> (st.st_size) >= size)
            break;
        // The size is tested before the time, so a waitMillis of 0 still gets one look.
        if (monotonicMillis() - start >= waitMillis)
        {
            ::close (fd);
            return fail (Failure::tooSmall, 0);
        }
        sleepMillis (1);
    }

    // The mapping stays valid after the descriptor is closed.
    void* mapped = ::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int mapError = errno;
    ::close (fd);
    if (mapped == MAP_FAILED)
        return fail (Failure::map, mapError);
    view = mapped;
    viewSize = size;
    return true;
}

bool SharedMemory::unlinkName (const char* name) noexcept { return validName (name) && ::shm_unlink (name) == 0; }

std::size_t SharedMemory::pageSize() noexcept
{
    const long v = ::sysconf (_SC_PAGESIZE);
    return v > 0 ? static_cast<std::size_t> (v) : 4096u;
}

std::uint32_t SharedMemory::userId() noexcept { return static_cast<std::uint32_t> (::getuid()); }
} // namespace sennwick::platform
