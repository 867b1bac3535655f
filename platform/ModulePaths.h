#pragma once
#include <string>
#include <vector>

namespace sennwick::platform
{
/** The full path of the loaded module (shared library or program) that holds this code,
    found from an address inside it; the program's own path when that fails; empty when both
    fail. */
std::string ownModulePath();

/** The paths of the modules loaded in the process, in the loader's order: the program first,
    then each shared library (the unnamed entries and the kernel's vdso are left out). */
std::vector<std::string> loadedModulePaths();
} // namespace sennwick::platform
