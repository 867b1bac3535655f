#pragma once
#include "core/model/Source.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sennwick::stage
{
/** A nearby place for one source of a masking pair that clears most of the pair's masking. */
struct MoveSuggestion
{
    Uuid uuid;                 ///< the source to move
    float x = 0.0f;            ///< target, stage units
    float z = 0.0f;
    float maskingBefore = 0.0f; ///< the pair's score where the source stands
    float maskingAfter = 0.0f;  ///< and at the target
    juce::String text;         ///< "Move Lead Vox 0.60 m back and 0.25 m left: 70 % less masking."
    bool present = false;      ///< false when no move was found
};

/** The nearest move of one of the pair that clears at least 40 % of its masking without
    adding more than 0.05 against the rest of the stage; not present when either uuid is not
    on the stage or no such move exists. */
MoveSuggestion moveSuggestion (const std::vector<Source>& sources, const Uuid& uuidA, const Uuid& uuidB);

/** The suggestion's words for moving mover to (x, z), in metres of the mover's own room. */
juce::String suggestionText (const Source& mover, float x, float z, float maskingBefore, float maskingAfter);
} // namespace sennwick::stage
