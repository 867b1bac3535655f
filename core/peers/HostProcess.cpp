/*
 * Finds the process that counts as the host by climbing from a given process through its parents
 * while the executable name matches a known bridge name. The result pairs the reached process's id
 * and start time with the starting process's name.
 */
#include "core/peers/HostProcess.h"

#include "platform/ProcessInfo.h"

#include <cstring>

namespace sennwick::peers
{
bool isBridgeHostName (std::string_view text) noexcept
{
    char lower[64] {};
    // Longer names are cut, so a bridge name ending beyond byte 63 is not found.
    const auto n = text.size() < 63 ? text.size() : std::size_t { 63 };
    for (std::size_t i = 0; i < n; ++i)
    {
        const char c = text[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char> (c - 'A' + 'a') : c;
    }
    const std::string_view lowered (lower, n);
    for (const auto name : kBridgeHostNames)
        if (lowered.find (name) != std::string_view::npos)
            return true;
    return false;
}

HostIdentity resolveHostProcess (std::uint32_t pid) noexcept
{
    HostIdentity identity;
    platform::processImageName (pid, identity.ownImageName.data(), identity.ownImageName.size());

    // The climb overwrites this copy, leaving ownImageName as the starting process's name.
    std::array<char, 64> name = identity.ownImageName;
    for (int step = 0; step < 3; ++step)
    {
        if (! isBridgeHostName (std::string_view (name.data(), std::strlen (name.data()))))
            break;
        const auto parent = platform::parentProcessId (pid);
        if (parent < 2)
            break;
        platform::processImageName (parent, name.data(), name.size());
        pid = parent;
    }
    identity.processId = pid;
    identity.startTime = platform::processStartTime (pid);
    return identity;
}
} // namespace sennwick::peers
