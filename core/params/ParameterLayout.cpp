/*
 * Turns the static parameter table into the JUCE parameters that the host sees. createLayout()
 * walks the rows in order and makeParameter() builds a bool, int or float parameter from each,
 * according to its kind. Int and float parameters get their texts from the functions in
 * ParameterText, looked up by id; a bool keeps JUCE's own texts. A new row in the table therefore
 * needs no change here unless it brings a new kind.
 */
#include "core/params/ParameterLayout.h"

#include "core/params/ParameterText.h"

namespace sennwick::params
{
namespace
{
    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
    {
        // The 1 is JUCE's version hint, which Audio Unit hosts use to keep parameters in order
        // across releases.
        const juce::ParameterID parameterId { spec.id, 1 };
        const bool automatable = spec.automatable != 0;
        // Each text function holds its own copy of the id; the host may call it on any thread.
        const juce::String id (spec.id);

        if (spec.kind == kBoolKind)
            return std::make_unique<juce::AudioParameterBool> (parameterId, spec.name, spec.defaultValue > 0.5f,
                                                               juce::AudioParameterBoolAttributes().withAutomatable (automatable));

        if (spec.kind == kIntKind)
        {
            // The second argument of the text function is the host's maximum length, which is
            // ignored here.
            auto attributes = juce::AudioParameterIntAttributes()
                                  .withAutomatable (automatable)
                                  .withStringFromValueFunction ([id] (int index, int) { return intParameterText (id, index); })
                                  .withValueFromStringFunction ([id] (const juce::String& text) { return intParameterFromText (id, text); });
            return std::make_unique<juce::AudioParameterInt> (parameterId, spec.name, (int) spec.min, (int) spec.max,
                                                              (int) spec.defaultValue, attributes);
        }

        auto attributes = juce::AudioParameterFloatAttributes()
                              .withAutomatable (automatable)
                              .withStringFromValueFunction ([id] (float value, int) { return floatParameterText (id, value); })
                              .withValueFromStringFunction ([id] (const juce::String& text) { return floatParameterFromText (id, text); });
        // A step of 0 leaves the range continuous, as for x and z; width, with 0.1, snaps to
        // tenths.
        return std::make_unique<juce::AudioParameterFloat> (parameterId, spec.name,
                                                            juce::NormalisableRange<float> (spec.min, spec.max, spec.step),
                                                            spec.defaultValue, attributes);
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The layout takes ownership of each parameter.
    for (const auto& spec : kParameterSpecs)
        layout.add (makeParameter (spec));
    return layout;
}
} // namespace sennwick::params
