/*
 * Builds the commands that set a parameter or open and close its edit gesture. Ids are looked up
 * in the parameter table for range work, and travel as a numeric key in the command's argument.
 * Every builder ends in makeCommand.
 */
#include "core/model/StageCommands.h"
#include "core/params/ParameterTable.h"

namespace sennwick::stage
{
peers::Command makeCommand (std::uint16_t type, std::int32_t argument, float value)
{
    return peers::Command::make (type, argument, value);
}

float clampParameter (std::string_view id, float plain)
{
    const auto* spec = params::findParameterSpec (id);
    return spec != nullptr ? params::clampToRow (*spec, plain) : plain;
}

float normaliseParameter (std::string_view id, float plain)
{
    const auto* spec = params::findParameterSpec (id);
    return spec != nullptr ? params::normalise (*spec, plain) : 0.0f;
}

peers::Command makeSetCommand (std::string_view id, float plain)
{
    // The key is computed without the table lookup, so an unknown id still yields a command.
    return makeCommand (commandType::setParameter, (std::int32_t) params::parameterKey (id), normaliseParameter (id, plain));
}

EditStep makeSetStep (const Uuid& target, std::string_view id, float plain)
{
    return { target, makeSetCommand (id, plain) };
}

peers::Command makeBeginTouch (std::string_view id)
{
    // The same key as in makeSetCommand ties the gesture to its parameter.
    return makeCommand (commandType::beginTouch, (std::int32_t) params::parameterKey (id), 0.0f);
}

peers::Command makeEndTouch (std::string_view id)
{
    return makeCommand (commandType::endTouch, (std::int32_t) params::parameterKey (id), 0.0f);
}
} // namespace sennwick::stage
