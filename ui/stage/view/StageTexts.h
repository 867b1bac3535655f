#pragma once
#include "core/model/Source.h"

#include <juce_core/juce_core.h>

namespace sennwick::ui
{
/** The stage view's own accessible title, description and help text. */
juce::String stageViewTitle();
juce::String stageViewDescription();
juce::String stageViewHelp();

/** The tooltip over the hovered source (null when none or when it has left the stage). */
juce::String stageTooltip (const stage::Source* hovered);

/** The display name of a role id; "Other" for an id that is not one of the roles. */
juce::String roleDisplayName (const juce::String& roleId);

/** Where a source is seen from the listener: "straight ahead", "12 degrees left", "2 degrees
    right" (the angle to the nearest whole degree, halves to even; negative is left). */
juce::String directionText (double angleDegrees);

/** The accessible element's title: the source name, or its role's name when it has none. */
juce::String sourceElementTitle (const stage::Source& source);

/** "Vocal, 3.4 m away, 12 degrees left". */
juce::String sourceElementDescription (const stage::Source& source, double distance, double angleDegrees);

juce::String sourceElementHelp();

/** The second line of a selected source's label: "3.2 m   DRR +1.4 dB". */
juce::String readoutValueText (double distance, double drrDb);
} // namespace sennwick::ui
