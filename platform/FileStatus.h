#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a path names, asked without opening it: a named pipe blocks an open until a writer
// comes, and a device may do anything, so code that reads files asks here first.
namespace sennwick::platform
{
/** What a path names after following symbolic links. */
enum class FileKind
{
    missing,   // nothing there, a dangling link, or not reachable
    regular,
    directory,
    pipe,      // a named pipe (FIFO)
    socket,
    device,    // a character or block device (or any other kind)
};

/** Looks at the path without opening it, so it never blocks. */
FileKind fileKind (const std::string& path);

/** True when the path names a regular file (following symbolic links). Names compare
    case-sensitively, as the file system does. */
bool isRegularFile (const std::string& path);

/** True when the path names a directory (following symbolic links). */
bool isDirectory (const std::string& path);

/** The size in bytes of a regular file; nothing for anything else. */
std::optional<std::uint64_t> regularFileSize (const std::string& path);

/** The names in a folder as the file system holds them (bytes that need not be valid UTF-8),
    without "." and ".."; empty when the folder cannot be read. */
std::vector<std::string> folderEntryNames (const std::string& path);
} // namespace sennwick::platform
