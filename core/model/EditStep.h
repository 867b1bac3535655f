#pragma once
#include "core/stage/Uuid.h"
#include "core/peers/Command.h"

namespace sennwick::stage
{
/** One command addressed to one source. Edits and the model's retry list hold these. */
struct EditStep
{
    Uuid target;
    peers::Command command;

    friend bool operator== (const EditStep&, const EditStep&) = default;
};
} // namespace sennwick::stage
