/*
 * Compares the module paths reported for the running process with the kernel's own link to the
 * executable, then tries the file and folder queries on a temporary folder holding one five-byte
 * file.
 */
#include "platform/FileStatus.h"
#include "platform/ModulePaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>

using namespace sennwick::platform;

TEST (ModulePaths, OwnModuleIsThisProgramAndLeadsTheLoadedList)
{
    // The platform library is linked statically, so the module holding it is the test program.
    char exe[PATH_MAX] {};
    // readlink adds no terminating zero; the zeroed buffer supplies it, with one byte held back.
    ASSERT_GT (::readlink ("/proc/self/exe", exe, sizeof (exe) - 1), 0);

    const auto own = ownModulePath();
    EXPECT_TRUE (isRegularFile (own)) << own;
    char resolvedOwn[PATH_MAX] {};
    // The own path may run through links, so it is resolved before comparing. The first loaded
    // module is compared below as it stands and must already be resolved.
    ASSERT_NE (::realpath (own.c_str(), resolvedOwn), nullptr);
    EXPECT_STREQ (resolvedOwn, exe);

    const auto modules = loadedModulePaths();
    ASSERT_GE (modules.size(), 2u);
    EXPECT_EQ (modules.front(), exe);
    EXPECT_TRUE (std::any_of (modules.begin(), modules.end(), [] (const std::string& m) { return m.find ("libc.so") != std::string::npos; }));
    for (const auto& m : modules)
    {
        EXPECT_FALSE (m.empty());
        // The kernel maps the vdso without a file behind it, so it has no path to list.
        EXPECT_EQ (m.find ("vdso"), std::string::npos) << m;
    }
}

TEST (FileStatus, TellsFilesFromFoldersAndOthers)
{
    char folder[] = "/tmp/sennwick-filestatus-XXXXXX";
    ASSERT_NE (::mkdtemp (folder), nullptr);
    const std::string file = std::string (folder) + "/a.txt";
    FILE* f = std::fopen (file.c_str(), "wb");
    ASSERT_NE (f, nullptr);
    std::fputs ("12345", f);
    // Closing flushes the buffered text; until then the size on disk could still be 0.
    std::fclose (f);

    EXPECT_TRUE (isRegularFile (file));
    EXPECT_FALSE (isDirectory (file));
    EXPECT_EQ (regularFileSize (file), std::optional<std::uint64_t> (5));
    EXPECT_TRUE (isDirectory (folder));
    EXPECT_FALSE (isRegularFile (folder));
    EXPECT_FALSE (regularFileSize (folder).has_value());
    // Names compare case-sensitively, as the file system does.
    EXPECT_FALSE (isRegularFile (std::string (folder) + "/A.txt"));
    EXPECT_FALSE (isRegularFile (""));
    EXPECT_FALSE (isRegularFile ("/dev/null")); // a device is not a file to read

    // rmdir takes only an empty folder, so the file goes first.
    std::remove (file.c_str());
    ::rmdir (folder);
}
