#pragma once
// The room art's log: one line per search, per note of loading and per plate that does not
// decode, appended to the file SENNWICK_STAGE_LOG names (an absolute path) and nowhere else.
#include <juce_core/juce_core.h>

namespace sennwick::ui
{
/** "<local time with its UTC offset> Sennwick <art version> room <room>: ". */
juce::String stageLogPrefix (int room);

/** Appends the lines, each ended by CR LF; failing to open or write the log changes nothing. */
void appendStageLog (const juce::StringArray& lines);
} // namespace sennwick::ui
