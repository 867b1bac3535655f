#pragma once
#include "core/params/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace sennwick::params
{
/** The parameter layout: one parameter per row of kParameterSpecs, in table order, with the
    row's range, default, automatable flag and value texts. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace sennwick::params
