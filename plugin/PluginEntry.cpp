// The plug-in's entry point: the host's wrapper asks it for each new processor. The editor
// lives above the processor's layer, so its factory is installed here, in the one place that
// holds both.
#include "core/plugin/SennwickAudioProcessor.h"
#include "ui/editor/SennwickAudioProcessorEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    sennwick::ui::installProcessorEditor();
    return new sennwick::SennwickAudioProcessor();
}
