/*
 * Finds the files behind the running code: the module holding this code, or every module the
 * dynamic linker reports. Both fall back on the /proc/self/exe link for the main program, whose
 * name the linker may not give as a full path.
 */
#include "platform/ModulePaths.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace sennwick::platform
{
namespace
{
    std::string programPath()
    {
        char buffer[PATH_MAX];
        // readlink adds no terminator, so the string is built from the returned length; an error
        // gives -1.
        const auto length = ::readlink ("/proc/self/exe", buffer, sizeof (buffer) - 1);
        if (length <= 0)
            return {};
        return std::string (buffer, static_cast<std::size_t> (length));
    }

    int collectModule (dl_phdr_info* info, std::size_t, void* data)
    {
        auto& paths = *static_cast<std::vector<std::string>*> (data);
        const char* name = info->dlpi_name;

        // The main program comes first with an empty name; the vdso has no file behind it.
        if (name == nullptr || name[0] == '\0')
        {
            // Only a nameless entry met while the list is empty stands for the program; later ones
            // are skipped. Returning 0 keeps the iteration going.
            if (paths.empty())
                if (auto program = programPath(); ! program.empty())
                    paths.push_back (std::move (program));
            return 0;
        }

        if (std::strstr (name, "linux-vdso") != nullptr || std::strstr (name, "linux-gate") != nullptr)
            return 0;

        paths.emplace_back (name);
        return 0;
    }
} // namespace

std::string ownModulePath()
{
    Dl_info info {};
    // The function's own address picks out the module that contains it. A relative name is refused
    // because it depends on the working directory.
    if (::dladdr (reinterpret_cast<void*> (&ownModulePath), &info) != 0 && info.dli_fname != nullptr
        && info.dli_fname[0] == '/')
        return info.dli_fname;

    return programPath();
}

std::vector<std::string> loadedModulePaths()
{
    std::vector<std::string> paths;
    ::dl_iterate_phdr (collectModule, &paths);
    return paths;
}
} // namespace sennwick::platform
