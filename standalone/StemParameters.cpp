/*
 * Converts a plain value to the normalised 0 to 1 form that JUCE's host notification takes,
 * ignoring unknown ids.
 */
#include "standalone/StemParameters.h"

namespace sennwick::standalone
{
void setPlainParameter (SennwickAudioProcessor& processor, const char* id, float value)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (auto* parameter = processor.parameters().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace sennwick::standalone
