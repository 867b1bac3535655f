// The plug-in's entry point: the host's wrapper asks it for each new processor. The editor
// lives above the processor's layer, so the factory that builds it is installed here, in the
// one place that holds both.
#include "core/plugin/SennwickAudioProcessor.h"
#include "ui/editor/SennwickAudioProcessorEditor.h"

namespace
{
juce::AudioProcessorEditor* makeEditor (sennwick::SennwickAudioProcessor& processor)
{
    return new sennwick::ui::SennwickAudioProcessorEditor (processor);
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    sennwick::SennwickAudioProcessor::setEditorFactory (&makeEditor);
    return new sennwick::SennwickAudioProcessor();
}
