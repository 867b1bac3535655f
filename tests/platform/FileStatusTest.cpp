/*
 * Builds files, folders, pipes, links and a socket in a temporary folder and checks what the
 * platform layer says of each path. Scratch owns that folder and turns names into paths below it.
 * The first test puts four queries to one table, so their answers must agree with each other; the
 * second compares a folder's listing byte for byte. The pipes never get a writer, so a blocking
 * open for reading would hang the test.
 */
#include "platform/FileStatus.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace sennwick::platform;
namespace fs = std::filesystem;

namespace
{
/** A fresh folder below the temporary folder, removed with what it holds. */
struct Scratch
{
    Scratch()
    {
        // mkdtemp writes the final name over the X's in place, so it needs a buffer it can change.
        // If it fails, root is empty and the tests stop at their first assertion; otherwise a path
        // such as scratch / "pipe" would become "/pipe", at the top of the file system.
        std::string name = (fs::temp_directory_path() / "sennwick-filestatus-XXXXXX").string();
        root = ::mkdtemp (name.data()) != nullptr ? name : std::string();
    }
    // remove_all deletes a link itself and not its target, and an empty root removes nothing.
    ~Scratch() { fs::remove_all (root); }

    std::string operator/ (const std::string& name) const { return root + "/" + name; }
    std::string root;
};

void writeFile (const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file has its
    // full size on return.
    std::ofstream (path, std::ios::binary) << bytes;
}
} // namespace

TEST (FileStatus, EveryKindIsToldWithoutOpeningIt)
{
    Scratch scratch;
    ASSERT_FALSE (scratch.root.empty());
    writeFile (scratch / "file.wav", "RIFF");
    fs::create_directory (scratch / "folder.wav");
    ASSERT_EQ (::mkfifo ((scratch / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink (scratch / "file.wav", scratch / "link to file.wav");
    fs::create_symlink (scratch / "pipe.wav", scratch / "link to pipe.wav");
    fs::create_symlink (scratch / "folder.wav", scratch / "link to folder");
    fs::create_symlink (scratch / "gone.wav", scratch / "dangling.wav");

    // A socket bound to a path; the path has to fit the address, so it is kept short.
    const auto socketPath = scratch / "s.wav";
    // If the socket or its bind fails, only the socket checks at the end are left out.
    const int socketFd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The size test is strict because sun_path also has to hold the terminating zero. The copy
    // runs only after that test has passed, and bind then creates the socket's entry in the
    // folder.
    const bool haveSocket = socketFd >= 0 && socketPath.size() < sizeof (address.sun_path)
                         && (std::strcpy (address.sun_path, socketPath.c_str()), ::bind (socketFd, (sockaddr*) &address, sizeof (address)) == 0);

    struct Case
    {
        std::string path;
        FileKind kind;
    };
    // Links are followed: a link has its target's kind, and one without a target is missing. A
    // path below a regular file and an empty path are missing too, not errors of their own.
    const Case cases[] = {
        { scratch / "file.wav", FileKind::regular },
        { scratch / "link to file.wav", FileKind::regular },
        { scratch / "folder.wav", FileKind::directory },
        { scratch / "link to folder", FileKind::directory },
        { scratch / "pipe.wav", FileKind::pipe },
        { scratch / "link to pipe.wav", FileKind::pipe },
        { scratch / "dangling.wav", FileKind::missing },
        { scratch / "missing.wav", FileKind::missing },
        { scratch / "file.wav/below", FileKind::missing },
        { "", FileKind::missing },
        { "/dev/null", FileKind::device },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (fileKind (c.path), c.kind) << c.path;
        EXPECT_EQ (isRegularFile (c.path), c.kind == FileKind::regular) << c.path;
        EXPECT_EQ (isDirectory (c.path), c.kind == FileKind::directory) << c.path;
        EXPECT_EQ (regularFileSize (c.path).has_value(), c.kind == FileKind::regular) << c.path;
    }
    // The four bytes of "RIFF". The link's own size would be the length of the path it stores.
    EXPECT_EQ (regularFileSize (scratch / "link to file.wav"), 4u);

    if (haveSocket)
    {
        EXPECT_EQ (fileKind (socketPath), FileKind::socket);
        EXPECT_FALSE (regularFileSize (socketPath).has_value());
    }
    // Closing leaves the bound path in the folder; Scratch removes it afterwards.
    if (socketFd >= 0)
        ::close (socketFd);
}

TEST (FileStatus, FolderEntriesKeepTheirBytes)
{
    Scratch scratch;
    ASSERT_FALSE (scratch.root.empty());
    // Names as another system may have written them: Latin-1, a lone continuation byte, an
    // overlong form of "/".
    const std::string names[] = { "Keys.wav", "Caf\xe9.wav", "\x80.flac", "a\xc0\xaf" "b.wav", ".hidden" };
    for (const auto& name : names)
        writeFile (scratch / name, "x");
    fs::create_directory (scratch / "sub");
    ASSERT_EQ (::mkfifo ((scratch / "pipe").c_str(), 0600), 0);

    // The file system may list entries in any order, so both sides are sorted. An exact match also
    // means that "." and ".." are left out while .hidden is kept.
    auto found = folderEntryNames (scratch.root);
    std::sort (found.begin(), found.end());
    std::vector<std::string> expected (std::begin (names), std::end (names));
    expected.push_back ("sub");
    expected.push_back ("pipe");
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (found, expected);

    // Asking a pipe for its entries must not wait for a writer.
    EXPECT_TRUE (folderEntryNames (scratch / "pipe").empty());
    EXPECT_TRUE (folderEntryNames (scratch / "missing").empty());
    EXPECT_TRUE (folderEntryNames (scratch / "Keys.wav").empty());
    EXPECT_TRUE (folderEntryNames ("").empty());
}
