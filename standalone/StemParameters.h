#pragma once
#include "core/plugin/SennwickAudioProcessor.h"

namespace sennwick::standalone
{
/** Writes a plain value into the processor's parameter of that id (snapped to its legal
    values, limited to its range, with host notification); nothing when there is no such
    parameter. Message thread. */
void setPlainParameter (SennwickAudioProcessor& processor, const char* id, float value);
} // namespace sennwick::standalone
