#pragma once
#include "core/model/EditStep.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sennwick::stage
{
/** One undoable edit of the stage model: the commands that make the change and the commands
    that take it back, each posted in its stored order. */
struct Edit
{
    juce::String name;              ///< shown for undo and redo, e.g. "Drag group"
    std::vector<EditStep> steps;
    std::vector<EditStep> inverse;
};
} // namespace sennwick::stage
