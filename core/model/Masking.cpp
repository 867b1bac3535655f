// How much two sources mask each other, and the pairs of a stage that mask each other.
#include "core/model/Masking.h"

#include <algorithm>
#include <cmath>

namespace sennwick::stage
{
namespace
{
constexpr float bandFloorDb = -65.0f;
constexpr float fullWeightSpanDb = 30.0f;   // the quieter band this far above the floor weighs fully
constexpr float levelDifferenceSpanDb = 18.0f;
constexpr float depthWeight = 1.5f;
constexpr float proximitySpread = 0.09f;
constexpr float audibleFloorDb = -70.0f;
} // namespace

float spectralOverlap (const Source& a, const Source& b, std::int32_t* worstBand)
{
    int counted = 0;
    float sum = 0.0f;
    float worstSeverity = 0.0f;
    std::int32_t worst = 0;

    for (std::size_t i = 0; i < a.bands.size(); ++i)
    {
        const float A = a.bands[i], B = b.bands[i];
        const float louder = std::max (A, B), quieter = std::min (A, B);
        if (! (louder > bandFloorDb))
            continue;
        ++counted;
        if (quieter <= bandFloorDb)
            continue;

        const float w = std::clamp ((quieter - bandFloorDb) / fullWeightSpanDb, 0.0f, 1.0f)
                        * std::clamp (1.0f - std::abs (A - B) / levelDifferenceSpanDb, 0.0f, 1.0f);
        sum += w;
        const float severity = (quieter - bandFloorDb) * w;
        if (severity > worstSeverity)
        {
            worstSeverity = severity;
            worst = (std::int32_t) i;
        }
    }

    if (worstBand != nullptr)
        *worstBand = worst;
    return counted > 0 ? sum / (float) counted : 0.0f;
}

float proximityOf (const Source& a, const Source& b)
{
    // A mono source counts as a point; a stereo one spreads over its width.
    const float wa = a.stereoInput ? a.width * 0.01f : 0.0f;
    const float wb = b.stereoInput ? b.width * 0.01f : 0.0f;
    const float dz = depthWeight * std::abs (a.z - b.z);
    const float dx = std::max (0.0f, std::abs (a.x - b.x) - (wa + wb) / 2.0f);
    return std::exp (-(dz * dz + dx * dx) / proximitySpread);
}

MaskingMeasure measureMasking (const Source& a, const Source& b)
{
    MaskingMeasure m;
    m.spectral = spectralOverlap (a, b, &m.worstBand);
    m.proximity = proximityOf (a, b);
    m.score = m.proximity * m.spectral;
    return m;
}

float maskingScore (const Source& a, const Source& b)
{
    return proximityOf (a, b) * spectralOverlap (a, b);
}

bool isAudible (const Source& source)
{
    return ! source.bypassed && ! source.monitorActive && source.level > audibleFloorDb;
}

float maskingAgainstOthers (const MaskingContext& context, const Source& candidate)
{
    float sum = 0.0f;
    for (const auto& s : context.sources)
        if (isAudible (s) && s.uuid != context.mover && s.uuid != context.partner)
            sum += maskingScore (candidate, s);
    return sum;
}

std::vector<MaskingPair> maskingPairs (const std::vector<Source>& sources, float threshold)
{
    std::vector<MaskingPair> pairs;
    for (std::size_t i = 0; i < sources.size(); ++i)
    {
        if (! isAudible (sources[i]))
            continue;
        for (std::size_t j = i + 1; j < sources.size(); ++j)
        {
            if (! isAudible (sources[j]))
                continue;
            // The overlap is at most 1, so a pair standing too far apart can never reach the
            // threshold: its spectra need not be compared.
            if (threshold > 0.0f && proximityOf (sources[i], sources[j]) < threshold)
                continue;
            const auto m = measureMasking (sources[i], sources[j]);
            // Written so that a score that is not a number is never listed (nor sorted).
            if (m.score >= threshold)
                pairs.push_back ({ sources[i].uuid, sources[j].uuid, m.score, m.spectral, m.proximity, m.worstBand });
        }
    }
    std::sort (pairs.begin(), pairs.end(), [] (const MaskingPair& a, const MaskingPair& b) { return a.score > b.score; });
    return pairs;
}
} // namespace sennwick::stage
