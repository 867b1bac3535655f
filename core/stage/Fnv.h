#pragma once
#include <cstddef>
#include <cstdint>

namespace sennwick::stage
{
/** FNV-1a-64 folded a little-endian 64-bit word at a time, then the leftover bytes one at a
    time: h = 0xcbf29ce484222325; h = (h ^ word) * 0x100000001b3 for each whole word, then
    h = (h ^ byte) * 0x100000001b3 for each remaining byte. Not the byte-wise FNV-1a; the record
    seal, the command check and the shared table's name all use this form. Safe on any thread. */
std::uint64_t fnvWords64 (const void* data, std::size_t n) noexcept;
} // namespace sennwick::stage
