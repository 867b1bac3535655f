/*
 * Stores a command as 56 raw bytes and copies each field in or out at its fixed offset, in the
 * machine's own byte order. The setters leave the stored check as it was, so seal must come after
 * the last change; otherwise hasValidCheck compares a stale value.
 */
#include "core/peers/Command.h"

#include "core/stage/Fnv.h"

#include <cstring>

namespace sennwick::peers
{
namespace
{
    template <typename T>
    T readAt (const std::uint8_t* bytes, std::size_t offset) noexcept
    {
        T v;
        // memcpy keeps the access valid at any alignment, since the byte array itself promises
        // none for wider types.
        std::memcpy (&v, bytes + offset, sizeof (T));
        return v;
    }

    template <typename T>
    void writeAt (std::uint8_t* bytes, std::size_t offset, T v) noexcept
    {
        std::memcpy (bytes + offset, &v, sizeof (T));
    }
} // namespace

Command Command::make (std::uint16_t type, std::int32_t argument, float value) noexcept
{
    // Starts from zeroed bytes, so the gap at bytes 2 to 7, which no setter writes, is equal in
    // all commands made here. Those bytes count in both the check and operator==. The check itself
    // is still 0 until seal is called.
    Command c;
    c.setType (type);
    c.setArgument (argument);
    c.setValue (value);
    return c;
}

std::uint16_t Command::type() const noexcept { return readAt<std::uint16_t> (bytes.data(), kType); }
std::uint64_t Command::targetMemberId() const noexcept { return readAt<std::uint64_t> (bytes.data(), kTargetMemberId); }
std::uint64_t Command::senderMemberId() const noexcept { return readAt<std::uint64_t> (bytes.data(), kSenderMemberId); }
std::uint32_t Command::senderProcessId() const noexcept { return readAt<std::uint32_t> (bytes.data(), kSenderProcessId); }
std::int32_t Command::argument() const noexcept { return readAt<std::int32_t> (bytes.data(), kArgument); }
float Command::value() const noexcept { return readAt<float> (bytes.data(), kValue); }
std::uint32_t Command::check() const noexcept { return readAt<std::uint32_t> (bytes.data(), kCheck); }

stage::Uuid Command::targetUuid() const noexcept
{
    stage::Uuid u;
    std::memcpy (u.bytes.data(), bytes.data() + kTargetUuid, 16);
    return u;
}

void Command::setType (std::uint16_t v) noexcept { writeAt (bytes.data(), kType, v); }
void Command::setTargetUuid (const stage::Uuid& u) noexcept { std::memcpy (bytes.data() + kTargetUuid, u.bytes.data(), 16); }
void Command::setTargetMemberId (std::uint64_t v) noexcept { writeAt (bytes.data(), kTargetMemberId, v); }
void Command::setSenderMemberId (std::uint64_t v) noexcept { writeAt (bytes.data(), kSenderMemberId, v); }
void Command::setSenderProcessId (std::uint32_t v) noexcept { writeAt (bytes.data(), kSenderProcessId, v); }
void Command::setArgument (std::int32_t v) noexcept { writeAt (bytes.data(), kArgument, v); }
void Command::setValue (float v) noexcept { writeAt (bytes.data(), kValue, v); }

std::uint32_t Command::computeCheck() const noexcept
{
    // Hashing stops at kCheck, so storing the result does not alter its own input.
    const auto h = stage::fnvWords64 (bytes.data(), kCheck);
    // Mixes high bits into lower ones before the two 32-bit halves are combined, so the result
    // depends on the whole hash.
    const auto folded = h ^ (h >> 29);
    return static_cast<std::uint32_t> (folded) ^ static_cast<std::uint32_t> (folded >> 32);
}

void Command::seal() noexcept { writeAt (bytes.data(), kCheck, computeCheck()); }
} // namespace sennwick::peers
