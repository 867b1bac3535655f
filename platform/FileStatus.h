#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace sennwick::platform
{
/** True when the path names a regular file (following symbolic links). Names compare
    case-sensitively, as the file system does. */
bool isRegularFile (const std::string& path);

/** True when the path names a directory (following symbolic links). */
bool isDirectory (const std::string& path);

/** The size in bytes of a regular file; nothing for anything else. */
std::optional<std::uint64_t> regularFileSize (const std::string& path);
} // namespace sennwick::platform
