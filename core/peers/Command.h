#pragma once
#include "core/stage/Uuid.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace sennwick::peers
{
/** A fixed 56-byte command posted to one instance; its bytes are both its wire form and its
    in-memory form. Fields are read and written through offset accessors. */
class Command
{
public:
    static constexpr std::size_t kSize = 56;
    static constexpr std::size_t kType = 0;            // u16
    static constexpr std::size_t kTargetUuid = 8;      // 16 bytes
    static constexpr std::size_t kTargetMemberId = 24; // u64
    static constexpr std::size_t kSenderMemberId = 32; // u64
    static constexpr std::size_t kSenderProcessId = 40; // u32
    static constexpr std::size_t kArgument = 44;       // i32
    static constexpr std::size_t kValue = 48;          // f32
    static constexpr std::size_t kCheck = 52;          // u32
    static_assert (kCheck + 4 == kSize);

    /** All 56 bytes zero. */
    Command() = default;

    /** A fresh command: all bytes zero, then type, argument and value. */
    static Command make (std::uint16_t type, std::int32_t argument, float value) noexcept;

    std::uint16_t type() const noexcept;
    stage::Uuid targetUuid() const noexcept;
    std::uint64_t targetMemberId() const noexcept;
    std::uint64_t senderMemberId() const noexcept;
    std::uint32_t senderProcessId() const noexcept;
    std::int32_t argument() const noexcept;
    float value() const noexcept;
    std::uint32_t check() const noexcept;

    void setType (std::uint16_t) noexcept;
    void setTargetUuid (const stage::Uuid&) noexcept;
    void setTargetMemberId (std::uint64_t) noexcept;
    void setSenderMemberId (std::uint64_t) noexcept;
    void setSenderProcessId (std::uint32_t) noexcept;
    void setArgument (std::int32_t) noexcept;
    void setValue (float) noexcept;

    /** The check of bytes 0..51: FNV over six words and four bytes, folded to 32 bits. */
    std::uint32_t computeCheck() const noexcept;
    /** Stores computeCheck() at offset 52. */
    void seal() noexcept;
    bool hasValidCheck() const noexcept { return check() == computeCheck(); }

    const std::uint8_t* data() const noexcept { return bytes.data(); }
    std::uint8_t* data() noexcept { return bytes.data(); }

    friend bool operator== (const Command&, const Command&) = default;

private:
    std::array<std::uint8_t, kSize> bytes {};
};

/** The result of posting a command. */
enum class PostResult : std::uint8_t
{
    delivered = 0,
    notFound = 1,    // no live slot holds the target, or the table is not open
    mailboxFull = 2,
    gone = 3,        // the slot changed hands, was released, or its mailbox is closed
    lostRace = 4,    // the position was taken from under the sender
    busy = 5,        // 256 attempts without progress
};
} // namespace sennwick::peers
