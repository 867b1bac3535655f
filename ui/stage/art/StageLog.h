#pragma once
// The room art's log: one line per search, appended to the file SENNWICK_STAGE_LOG names (an
// absolute path) and nothing else there. What loading notes (a file refused or read as absent,
// an image that does not decode) goes to standard error while that variable is set.
#include <juce_core/juce_core.h>

namespace sennwick::ui
{
/** "<local time with its UTC offset> Sennwick <art version> room <room>: ". */
juce::String stageLogPrefix (int room);

/** Appends the search's lines, each ended by CR LF; failing to open or write the log changes
    nothing. */
void appendStageLog (const juce::StringArray& lines);

/** Writes the notes of loading to standard error, a line each, when SENNWICK_STAGE_LOG is set;
    otherwise nowhere. */
void reportStageNotes (const juce::StringArray& lines);
} // namespace sennwick::ui
