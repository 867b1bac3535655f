/*
 * Makes the processor that a JUCE plug-in wrapper asks for and then owns.
 */
#include "core/SennwickAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new sennwick::SennwickAudioProcessor();
}
