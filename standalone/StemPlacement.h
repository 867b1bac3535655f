#pragma once
#include "standalone/StemSession.h"

#include <memory>

namespace sennwick::standalone
{
/** The player's processor factory: a processor that knows it runs in the standalone program. */
std::unique_ptr<SennwickAudioProcessor> makeStandaloneProcessor();

/** Places every stem of the session by the default plot (else the first built-in plot):
    x, z and width, and the trims when the plot's slot gives them. Nothing without a plot.
    Message thread, with the device callback stopped. */
void placeStems (StemSession& session);
} // namespace sennwick::standalone
