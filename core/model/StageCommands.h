#pragma once
#include "core/model/EditStep.h"
#include "core/peers/Command.h"

#include <cstdint>
#include <string_view>

namespace sennwick::stage
{
/** The command types the stage model posts (the member applies them). */
namespace commandType
{
inline constexpr std::uint16_t setParameter = 1;
inline constexpr std::uint16_t beginTouch = 2;
inline constexpr std::uint16_t endTouch = 3;
inline constexpr std::uint16_t storeScene = 7;
inline constexpr std::uint16_t recallScene = 8;
inline constexpr std::uint16_t monitor = 13;
} // namespace commandType

/** Arguments of a monitor command. */
namespace monitorMode
{
inline constexpr std::int32_t normal = 0;
inline constexpr std::int32_t roomOnly = 2;
inline constexpr std::int32_t mute = 4;
} // namespace monitorMode

/** A command with type, argument and value; every other byte zero. */
peers::Command makeCommand (std::uint16_t type, std::int32_t argument, float value);

/** The plain value limited to the parameter's range (a NaN gives the lower bound); unchanged
    for an id the table does not hold. */
float clampParameter (std::string_view id, float plain);

/** The plain value as 0 .. 1 of the parameter's range; 0 for an id the table does not hold. */
float normaliseParameter (std::string_view id, float plain);

/** Sets the parameter named by id to a plain value (sent normalised). An unknown id still
    gives a command with its key, carrying 0. */
peers::Command makeSetCommand (std::string_view id, float plain);

/** makeSetCommand addressed to one source. */
EditStep makeSetStep (const Uuid& target, std::string_view id, float plain);

/** Opens (begin) or closes (end) an edit gesture of the parameter at its owner's host. */
peers::Command makeBeginTouch (std::string_view id);
peers::Command makeEndTouch (std::string_view id);
} // namespace sennwick::stage
