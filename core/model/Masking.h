#pragma once
#include "core/model/Source.h"

#include <cstdint>
#include <vector>

namespace sennwick::stage
{
/** Two sources that mask each other; A is the earlier of the two in the model's sources. */
struct MaskingPair
{
    Uuid uuidA;
    Uuid uuidB;
    float score = 0.0f;     ///< proximity x spectral
    float spectral = 0.0f;  ///< how much the two spectra overlap, 0 .. 1
    float proximity = 0.0f; ///< 1 on top of each other, falling with depth-weighted distance
    std::int32_t worstBand = 0;
};

/** Every output of the masking measure of two sources. */
struct MaskingMeasure
{
    float score = 0.0f;
    float spectral = 0.0f;
    float proximity = 0.0f;
    std::int32_t worstBand = 0;
};

/** How much the two spectra overlap (0 .. 1): bands loud in both at similar levels; the band
    that contributes most goes to worstBand when given. Symmetric. */
float spectralOverlap (const Source& a, const Source& b, std::int32_t* worstBand = nullptr);

/** How close the two stand: exp (-(dz^2 + dx^2) / 0.09) with depth weighted 1.5 times and the
    half widths of stereo sources taken off the lateral distance. Symmetric. */
float proximityOf (const Source& a, const Source& b);

/** The masking of a and b with all its parts. Symmetric. */
MaskingMeasure measureMasking (const Source& a, const Source& b);

/** The masking score of a and b. */
float maskingScore (const Source& a, const Source& b);

/** Not bypassed, monitor Normal, and louder than -70 dB. */
bool isAudible (const Source& source);

/** Who is moving and against whom, for maskingAgainstOthers. */
struct MaskingContext
{
    const std::vector<Source>& sources; ///< the stage, in the model's order
    const Uuid& mover;
    const Uuid& partner;
};

/** The candidate's masking summed over every audible source of the stage other than the
    mover and the partner. */
float maskingAgainstOthers (const MaskingContext& context, const Source& candidate);

/** Every pair of audible sources whose score reaches the threshold, highest first. */
std::vector<MaskingPair> maskingPairs (const std::vector<Source>& sources, float threshold);
} // namespace sennwick::stage
