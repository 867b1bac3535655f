#include "standalone/StemParameters.h"

namespace sennwick::standalone
{
void setPlainParameter (SennwickAudioProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.parameters().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace sennwick::standalone
