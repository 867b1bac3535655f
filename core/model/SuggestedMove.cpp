// The search for a move that clears a masking pair, and its wording.
#include "core/model/SuggestedMove.h"
#include "core/model/Masking.h"
#include "core/model/StageCommands.h"
#include "engine/RoomModel.h"

#include <algorithm>
#include <cmath>

namespace sennwick::stage
{
namespace
{
constexpr float gridStep = 0.05f;
// Slightly past 1, so that rounding in the repeated addition of gridStep cannot drop the last
// column or row.
constexpr float gridEnd = 1.0001f;
// Just under one grid step, so that a point one step away in x still counts in spite of rounding.
constexpr float shortestStep = 0.0495f;
constexpr float longestStep = 0.45f;
constexpr float keptMaskingShare = 0.6f; // the move must clear at least 40 % of the pair's masking
constexpr float allowedExtraMasking = 0.05f;
constexpr float tieTolerance = 0.000001f;

const Source* findSource (const std::vector<Source>& sources, const Uuid& uuid)
{
    for (const auto& s : sources)
        if (s.uuid == uuid)
            return &s;
    return nullptr;
}
} // namespace

juce::String suggestionText (const Source& mover, float x, float z, float maskingBefore, float maskingAfter)
{
    engine::RoomModel room;
    using Global = MemberRecord::Global;
    // Size and brightness are kept in percent and passed as fractions: a size of 100 becomes 1.0.
    // The room is stored as a float and rounded to its whole number.
    room.load ((std::uint32_t) std::lround (clampParameter ("room", mover.globals[Global::room])),
               clampParameter ("size", mover.globals[Global::size]) * 0.01,
               clampParameter ("bright", mover.globals[Global::bright]) * 0.01);

    // Width scales linearly, but depth does not have to: both ends go through depthCoordinate()
    // and the distance is the difference of the results.
    const double dxm = (double) (x - mover.x) * room.layout.halfWidth;
    const double dzm = room.depthCoordinate (z) - room.depthCoordinate (mover.z);

    juce::StringArray parts;
    // A direction of less than 0.1 m is left out; when both are, "a step" keeps the sentence
    // whole.
    if (std::abs (dzm) >= 0.1)
        parts.add (formatDistance (std::abs (dzm)) + (dzm > 0.0 ? " back" : " forward"));
    if (std::abs (dxm) >= 0.1)
        parts.add (formatDistance (std::abs (dxm)) + (dxm > 0.0 ? " right" : " left"));
    if (parts.isEmpty())
        parts.add ("a step");

    // Masking of 0.5 before and 0.15 after gives 70. The floor under the divisor avoids a division
    // by zero.
    const auto percent = std::lround ((1.0f - maskingAfter / std::max (maskingBefore, 0.000001f)) * 100.0f);
    return "Move " + sourceLabel (mover) + " " + parts.joinIntoString (" and ") + ": " + juce::String (percent) + " % less masking.";
}

// Picks which of the pair moves, then tries every point of a grid over the stage. A point has to
// lie within reach, clear enough of the pair's masking and not crowd the other sources; the
// nearest one that passes wins.
MoveSuggestion moveSuggestion (const std::vector<Source>& sources, const Uuid& uuidA, const Uuid& uuidB)
{
    const auto* a = findSource (sources, uuidA);
    const auto* b = findSource (sources, uuidB);
    if (a == nullptr || b == nullptr)
        return {};

    // The role later in the priority list gives way; between equals, the quieter (B on a tie).
    const auto priorityA = rolePriority (a->role), priorityB = rolePriority (b->role);
    const bool aMoves = priorityA != priorityB ? priorityA > priorityB : b->level > a->level;
    const Source& mover = aMoves ? *a : *b;
    const Source& other = aMoves ? *b : *a;

    // A candidate differs from the mover only in x and z, so its spectral overlap with every
    // source is the mover's: worked out once, then each grid point costs only proximities.
    // The sums run in the order maskingAgainstOthers takes, so they give the same numbers.
    struct Neighbour
    {
        const Source* source;
        float spectral;
    };
    std::vector<Neighbour> neighbours;
    neighbours.reserve (sources.size());
    for (const auto& s : sources)
        if (isAudible (s) && s.uuid != mover.uuid && s.uuid != other.uuid)
            neighbours.push_back ({ &s, spectralOverlap (mover, s) });

    const float pairSpectral = spectralOverlap (mover, other);
    const float J = proximityOf (mover, other) * pairSpectral;
    // The mover's masking against the rest of the stage where it stands now, the yardstick for
    // every candidate.
    float base = 0.0f;
    for (const auto& n : neighbours)
        base += proximityOf (mover, *n.source) * n.spectral;

    Source candidate = mover;
    float best = 1e9f, bestG = 0.0f, bestX = 0.0f, bestZ = 0.0f;
    bool found = false;

    for (float x = -1.0f; x <= gridEnd; x += gridStep)
    {
        for (float z = 0.0f; z <= gridEnd; z += gridStep)
        {
            // Depth weighs one and a half times as much as width: a change of 0.2 in z costs as
            // much as 0.3 in x.
            const float ddx = x - mover.x, ddz = 1.5f * (z - mover.z);
            const float c = std::sqrt (ddx * ddx + ddz * ddz);
            // Written as a negated range so that a NaN distance is rejected as well.
            if (! (c >= shortestStep && c <= longestStep))
                continue;

            // Takes off the small overshoot that gridEnd lets through.
            candidate.x = std::clamp (x, -1.0f, 1.0f);
            candidate.z = std::clamp (z, 0.0f, 1.0f);
            const float G = proximityOf (candidate, other) * pairSpectral;
            // With J at 0.5, a point passes with G up to 0.3.
            if (G > keptMaskingShare * J)
                continue;

            float against = 0.0f;
            for (const auto& n : neighbours)
                against += proximityOf (candidate, *n.source) * n.spectral;
            // Only the sum counts, so coming closer to one neighbour can be made up for by leaving
            // another. A base of 0.2 allows up to 0.25.
            if (against > base + allowedExtraMasking)
                continue;

            // Points equally far away, such as 0.2 to the left and to the right, can differ by
            // rounding, hence the tolerance. Among them the one with less masking left wins, and
            // on equal masking the first one found stays.
            if (c < best - tieTolerance || (std::abs (c - best) < tieTolerance && found && G < bestG))
            {
                best = c;
                bestG = G;
                bestX = candidate.x;
                bestZ = candidate.z;
                found = true;
            }
        }
    }

    if (! found)
        return {};

    MoveSuggestion suggestion;
    suggestion.uuid = mover.uuid;
    suggestion.x = bestX;
    suggestion.z = bestZ;
    suggestion.maskingBefore = J;
    suggestion.maskingAfter = bestG;
    suggestion.text = suggestionText (mover, bestX, bestZ, J, bestG);
    suggestion.present = true;
    return suggestion;
}
} // namespace sennwick::stage
