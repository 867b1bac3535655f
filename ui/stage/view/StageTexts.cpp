/*
 * Builds the words the stage view shows and hands to accessibility: titles, help, tooltips and the
 * readings of a source. Distances, angles and levels that are not finite are replaced before
 * formatting, so the text stays readable. The element descriptions are put together from the role
 * name, the distance and the direction text.
 */
#include "ui/stage/view/StageTexts.h"

#include "core/stage/TrackRoles.h"

#include <algorithm>
#include <cmath>

namespace sennwick::ui
{
namespace
{
juce::String utf8 (const char* text)
{
    // The literals hold UTF-8 bytes beyond ASCII, which the plain juce::String constructor does
    // not expect.
    return juce::String (juce::CharPointer_UTF8 (text));
}

/** One decimal, with finite text for numbers that are not. */
juce::String oneDecimal (double v)
{
    return juce::String (std::isfinite (v) ? v : 0.0, 1);
}
} // namespace

juce::String stageViewTitle() { return "Stage"; }

juce::String stageViewDescription() { return "Every track on this stage, standing where its engine puts it."; }

juce::String stageViewHelp()
{
    return "Drag a source to move it; Tab cycles the sources, the arrow keys move the selected one, P switches STAGE and PLAN.";
}

juce::String stageTooltip (const stage::Source* hovered)
{
    if (hovered != nullptr)
        return hovered->name.toUpperCase()
             + utf8 (" \xe2\x80\x94 drag to move it in the room; Shift holds its level, Ctrl moves it finely, arrows nudge.");
    return utf8 ("STAGE \xe2\x80\x94 click a source to open it; drag to move, Shift holds the level, P switches STAGE and PLAN.");
}

juce::String roleDisplayName (const juce::String& roleId)
{
    // A negative index stands for an unknown id, so it is checked before the table is read.
    const int index = stage::roleIndex (roleId);
    return index >= 0 ? juce::String (stage::kRoles[(size_t) index].displayName) : juce::String ("Other");
}

juce::String directionText (double angleDegrees)
{
    if (! std::isfinite (angleDegrees))
        return "straight ahead";
    // The clamp keeps the cast to long long in range; 2.5 becomes 2, and -12.4 reads "12 degrees
    // left".
    const double a = std::nearbyint (std::clamp (angleDegrees, -1.0e6, 1.0e6)); // halves to even
    // Negative zero compares equal as well, so -0.3 reads as straight ahead.
    if (a == 0.0)
        return "straight ahead";
    return juce::String ((long long) std::abs (a)) + (a < 0.0 ? " degrees left" : " degrees right");
}

juce::String sourceElementTitle (const stage::Source& source)
{
    return source.name.isNotEmpty() ? source.name : roleDisplayName (source.role);
}

juce::String sourceElementDescription (const stage::Source& source, double distance, double angleDegrees)
{
    return roleDisplayName (source.role) + ", " + oneDecimal (distance) + " m away, " + directionText (angleDegrees);
}

juce::String sourceElementHelp()
{
    return "Press to select it; then the arrow keys move it (Shift fine, Ctrl coarse).";
}

juce::String readoutValueText (double distance, double drrDb)
{
    const double drr = std::isfinite (drrDb) ? drrDb : 0.0;
    // A negative number brings its own sign, so just the plus is added: 1.4 gives "+1.4" and -2
    // gives "-2.0".
    return oneDecimal (distance) + " m   DRR " + (drr >= 0.0 ? "+" : "") + juce::String (drr, 1) + " dB";
}
} // namespace sennwick::ui
