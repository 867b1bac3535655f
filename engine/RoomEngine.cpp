#include "engine/RoomEngine.h"

#include <algorithm>
#include <cmath>

namespace sennwick::engine
{

RoomEngine::RoomEngine() = default;
RoomEngine::~RoomEngine() = default;

void RoomEngine::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    controlBlock = std::max (1, (int) std::lround (sampleRate / 48000.0)) * 256;
    reset();
}

void RoomEngine::process (const float* inL, const float* inR, float* outL, float* outR, int n,
                          std::int64_t) noexcept
{
    if (n <= 0)
        return;
    channelMode = inR != nullptr ? 2 : 1;
    for (int i = 0; i < n; ++i)
    {
        const float l = inL[i];
        const float r = inR != nullptr ? inR[i] : l;
        outL[i] = l;
        outR[i] = r;
    }
}

void RoomEngine::reset() noexcept {}

int RoomEngine::controlBlockSize() const noexcept { return controlBlock; }
double RoomEngine::currentSampleRate() const noexcept { return sampleRate; }

double maxRoomDecay() { return 1.25 * 4.0; }

} // namespace sennwick::engine
