/*
 * Turns the JSON text of a plot into a Plot value, or into nothing when a rule is broken.
 * parsePlot parses the text and hands the tree to readPlot, which checks the header values and
 * runs readPlotSlot on each slot and on the "others" entry. Numbers out of range are clamped,
 * while a missing required part rejects the whole plot.
 */
#include "core/stage/Plot.h"
#include "core/stage/TrackRoles.h"
#include <cmath>

namespace sennwick::stage
{
namespace
{
// Bools and strings are excluded because var would convert them: without this test a format of
// true would count as 1.
bool isNumber (const juce::var& v) noexcept
{
    return v.isInt() || v.isInt64() || v.isDouble();
}

/** v clamped to lo .. hi; JSON cannot carry a NaN, but a NaN never leaves here anyway. */
float clamped (const juce::var& v, float lo, float hi)
{
    const auto d = static_cast<double> (v);
    if (std::isnan (d))
        return lo;
    return static_cast<float> (juce::jlimit (static_cast<double> (lo), static_cast<double> (hi), d));
}

void readNumbers (const juce::var& v, float lo, float hi, std::vector<float>& out)
{
    out.clear();
    if (const auto* array = v.getArray())
        for (const auto& element : *array)
            out.push_back (clamped (element, lo, hi));
}

const juce::Identifier keyFormat ("format"), keyId ("id"), keyName ("name"), keyDescription ("description"),
    keySlots ("slots"), keyOthers ("others"), keyRoles ("roles"), keyX ("x"), keyZ ("z"), keyWidth ("width"),
    keyErTrim ("erTrim"), keyTailTrim ("tailTrim");
} // namespace

bool readPlotSlot (const juce::var& value, PlotSlot& slot)
{
    // Starts from the defaults, so nothing from an earlier read survives and an absent key keeps
    // its default.
    slot = {};
    const auto* object = value.getDynamicObject();
    if (object == nullptr)
        return false;

    if (const auto* roles = object->getProperty (keyRoles).getArray())
        for (const auto& role : *roles)
            slot.roles.push_back (role.toString());

    readNumbers (object->getProperty (keyX), -1.0f, 1.0f, slot.x);

    // Depth may be an array or one plain number, so 0.3 reads like [0.3]; x has no such short
    // form.
    const auto& z = object->getProperty (keyZ);
    if (z.isArray())
        readNumbers (z, 0.0f, 1.0f, slot.z);
    else if (isNumber (z))
        slot.z.push_back (clamped (z, 0.0f, 1.0f));

    // The key is tested first because -1 stands for no width given; a written -1 is clamped to 0
    // instead.
    if (object->hasProperty (keyWidth))
        slot.width = clamped (object->getProperty (keyWidth), 0.0f, 100.0f);

    // One trim is enough to set the flag; the other then stays at 0 dB.
    slot.hasTrims = object->hasProperty (keyErTrim) || object->hasProperty (keyTailTrim);
    if (slot.hasTrims)
    {
        if (object->hasProperty (keyErTrim))
            slot.erTrim = clamped (object->getProperty (keyErTrim), -30.0f, 6.0f);
        if (object->hasProperty (keyTailTrim))
            slot.tailTrim = clamped (object->getProperty (keyTailTrim), -30.0f, 6.0f);
    }

    return ! slot.x.empty() && ! slot.z.empty();
}

std::optional<Plot> readPlot (const juce::var& document)
{
    const auto* object = document.getDynamicObject();
    if (object == nullptr)
        return std::nullopt;

    const auto& format = object->getProperty (keyFormat);
    if (! isNumber (format) || static_cast<int> (format) != 1)
        return std::nullopt;

    Plot plot;
    plot.id = object->getProperty (keyId).toString();
    plot.name = object->getProperty (keyName).toString();
    if (plot.id.isEmpty() || plot.name.isEmpty())
        return std::nullopt;
    plot.description = object->getProperty (keyDescription).toString();

    if (const auto* slots = object->getProperty (keySlots).getArray())
    {
        for (const auto& value : *slots)
        {
            PlotSlot slot;
            if (! readPlotSlot (value, slot) || slot.roles.empty())
                return std::nullopt;
            for (const auto& role : slot.roles)
                if (! isKnownRole (role))
                    return std::nullopt;
            plot.slots.push_back (std::move (slot));
        }
    }

    // A missing entry is a void value, which readPlotSlot refuses, so "others" is required. Its
    // roles are not checked here.
    if (! readPlotSlot (object->getProperty (keyOthers), plot.others))
        return std::nullopt;

    return plot;
}

std::optional<Plot> parsePlot (const juce::String& jsonText)
{
    juce::var document;
    if (juce::JSON::parse (jsonText, document).failed())
        return std::nullopt;
    return readPlot (document);
}
} // namespace sennwick::stage
