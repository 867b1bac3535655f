#pragma once
#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

namespace sennwick::stage
{
/** One slot of a plot: where sources of its roles stand. */
struct PlotSlot
{
    std::vector<juce::String> roles; ///< role ids, each a known role
    std::vector<float> x;            ///< positions, each -1 (left) .. 1 (right)
    std::vector<float> z;            ///< depths, each 0 (front) .. 1 (back)
    float width = -1.0f;             ///< percent 0 .. 100, or -1 when the document gives none
    bool hasTrims = false;           ///< the document gives "erTrim" or "tailTrim"
    float erTrim = 0.0f;             ///< dB, -30 .. 6
    float tailTrim = 0.0f;           ///< dB, -30 .. 6
};

/** A role-based layout of the stage: slots in document order, and one slot for every role
    that no slot names. */
struct Plot
{
    juce::String id;          ///< stable key, never empty
    juce::String name;        ///< shown in menus and undo names, never empty
    juce::String description; ///< may be empty
    std::vector<PlotSlot> slots;
    PlotSlot others;
};

/** Fills slot from a JSON slot object, clamping every number to its range. Returns true when
    the value is an object with at least one x and at least one z. */
bool readPlotSlot (const juce::var& value, PlotSlot& slot);

/** The plot of a format-1 document, or nothing when the document is rejected: not an object,
    "format" not 1, "id" or "name" empty, a slot invalid, without roles or naming an unknown
    role, or an invalid "others". */
std::optional<Plot> readPlot (const juce::var& document);

/** readPlot of a JSON text; text that is not JSON is rejected. */
std::optional<Plot> parsePlot (const juce::String& jsonText);
} // namespace sennwick::stage
