/*
 * Answers questions about paths through stat, which follows symbolic links and opens nothing, and
 * lists folders through a directory stream. Failures come back as missing, false, nothing or an
 * empty list, without the reason. Each call looks afresh, so the answer can be out of date once it
 * returns.
 */
#include "platform/FileStatus.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

namespace sennwick::platform
{
namespace
{
    bool statOf (const std::string& path, struct stat& info)
    {
        return ! path.empty() && ::stat (path.c_str(), &info) == 0;
    }
} // namespace

FileKind fileKind (const std::string& path)
{
    struct stat info {};
    if (! statOf (path, info))
        return FileKind::missing;
    if (S_ISREG (info.st_mode))
        return FileKind::regular;
    if (S_ISDIR (info.st_mode))
        return FileKind::directory;
    if (S_ISFIFO (info.st_mode))
        return FileKind::pipe;
    if (S_ISSOCK (info.st_mode))
        return FileKind::socket;
    // Character and block devices end here, along with any type not tested above.
    return FileKind::device;
}

bool isRegularFile (const std::string& path)
{
    return fileKind (path) == FileKind::regular;
}

bool isDirectory (const std::string& path)
{
    return fileKind (path) == FileKind::directory;
}

std::optional<std::uint64_t> regularFileSize (const std::string& path)
{
    struct stat info {};
    if (! statOf (path, info) || ! S_ISREG (info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t> (info.st_size);
}

std::vector<std::string> folderEntryNames (const std::string& path)
{
    std::vector<std::string> names;
    DIR* folder = path.empty() ? nullptr : ::opendir (path.c_str());
    if (folder == nullptr)
        return names;
    // Each name is copied at once because the next readdir may overwrite the entry. The dot
    // entries are skipped so that a caller walking down the tree does not loop.
    while (const auto* entry = ::readdir (folder))
        if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
            names.emplace_back (entry->d_name);
    ::closedir (folder);
    return names;
}
} // namespace sennwick::platform
