#pragma once
#include "core/stage/MemberRecord.h"

namespace sennwick::peers
{
/** Makes a verified record from another instance safe to use: every number finite and inside
    its parameter's range (indices whole and in range), the texts valid UTF-8 ending inside
    their fields. Another process, or a fault, can put anything into the shared table, and a
    record's seal only proves it arrived whole. Re-seals the record when anything changed.
    Returns true when the record was already clean. Safe on any thread. */
bool sanitiseRecord (stage::MemberRecord& record) noexcept;

/** The length of the longest start of bytes[0..n) that is well-formed UTF-8 and holds no zero
    byte. */
std::size_t validUtf8Prefix (const std::uint8_t* bytes, std::size_t n) noexcept;
} // namespace sennwick::peers
