// Temporary: a direct-only path update until the path computation defines recompute.
// Delete this file in the same change that adds it.

#include "engine/RoomEngine.h"

namespace sennwick::engine
{

void RoomEngine::recompute (bool, bool) noexcept
{
    const bool stereo = channelMode == 2;
    const float centre = 0.70710677f;
    const int length = initialised ? controlBlock : 1;
    directGain[0][0].rampTo (stereo ? 1.0f : centre, length);
    directGain[0][1].rampTo (stereo ? 0.0f : centre, length);
    directGain[1][0].rampTo (0.0f, length);
    directGain[1][1].rampTo (stereo ? 1.0f : 0.0f, length);
    erSend.rampTo (0.0f, length);
    tailSendLeft.rampTo (0.0f, length);
    tailSendRight.rampTo (0.0f, length);
    engineReadout.room = currentRoom;
    engineReadout.array = currentArray;
    engineReadout.channels = channelMode;
}

} // namespace sennwick::engine
