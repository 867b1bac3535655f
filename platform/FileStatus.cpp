#include "platform/FileStatus.h"

#include <sys/stat.h>

namespace sennwick::platform
{
namespace
{
    bool statOf (const std::string& path, struct stat& info)
    {
        return ! path.empty() && ::stat (path.c_str(), &info) == 0;
    }
} // namespace

bool isRegularFile (const std::string& path)
{
    struct stat info {};
    return statOf (path, info) && S_ISREG (info.st_mode);
}

bool isDirectory (const std::string& path)
{
    struct stat info {};
    return statOf (path, info) && S_ISDIR (info.st_mode);
}

std::optional<std::uint64_t> regularFileSize (const std::string& path)
{
    struct stat info {};
    if (! statOf (path, info) || ! S_ISREG (info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t> (info.st_size);
}
} // namespace sennwick::platform
