#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace sennwick::peers
{
/** Lower-case parts of the names of the bridge and sandbox processes in which hosts run
    plug-ins, in the order they are tried. */
inline constexpr std::array<std::string_view, 11> kBridgeHostNames {
    "auhostingservice", "ilbridge", "bitwig plugin host", "bitwigpluginhost", "reaper_host", "vstbridge",
    "jbridge", "plugin host", "pluginhost", "vst3bridge", "audiopluginhost",
};

/** The process whose instances form one stage with ours, and our own executable's name. */
struct HostIdentity
{
    std::uint32_t processId = 0;
    std::uint64_t startTime = 0; // as platform::processStartTime
    std::array<char, 64> ownImageName {};
};

/** True when the text, lower-cased (its first 63 bytes), holds one of kBridgeHostNames. */
bool isBridgeHostName (std::string_view text) noexcept;

/** The host above process pid: while the process's executable carries a bridge name, its
    parent (at most three steps up; a parent id below 2 ends the climb). A process that is no
    bridge is its own host. */
HostIdentity resolveHostProcess (std::uint32_t pid) noexcept;
} // namespace sennwick::peers
