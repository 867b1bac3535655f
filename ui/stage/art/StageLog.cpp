/*
 * Builds the dated prefix of the log lines and writes the search's two kinds of output, both
 * governed by SENNWICK_STAGE_LOG. Log lines go to the file it names, while notes about the art go
 * to standard error.
 */
#include "ui/stage/art/StageLog.h"

#include "ui/stage/art/StageAssetFiles.h"

#include "platform/Clock.h"
#include "platform/Environment.h"

#include <iostream>

namespace sennwick::ui
{
namespace
{
    juce::String twoDigits (int value)
    {
        return juce::String (value).paddedLeft ('0', 2);
    }
} // namespace

juce::String stageLogPrefix (int room)
{
    const auto t = platform::localTimeNow();
    juce::String line;
    line << juce::String (t.year).paddedLeft ('0', 4) << "-" << twoDigits (t.month) << "-" << twoDigits (t.day) << "T"
         << twoDigits (t.hour) << ":" << twoDigits (t.minute) << ":" << twoDigits (t.second) << "."
         << juce::String (t.millisecond).paddedLeft ('0', 3);
    if (t.utcOffsetMinutes == 0)
        line << "Z";
    else
    {
        // The sign is written separately, so the division works on the absolute value: -210
        // minutes gives 210 / 60 = 3 and 210 % 60 = 30, hence -03:30.
        const auto offset = std::abs (t.utcOffsetMinutes);
        line << (t.utcOffsetMinutes < 0 ? "-" : "+") << twoDigits (offset / 60) << ":" << twoDigits (offset % 60);
    }
    line << " Sennwick " << stageArtVersion() << " room " << room << ": ";
    return line;
}

void appendStageLog (const juce::StringArray& lines)
{
    const auto path = juce::String (platform::environmentText ("SENNWICK_STAGE_LOG"));
    if (! path.startsWithChar ('/') || lines.isEmpty())
        return;

    juce::String text;
    for (const auto& line : lines)
        text << line << "\r\n";

    // A JUCE output stream opens an existing file at its end, so earlier lines stay. If it cannot
    // be opened, the new lines are dropped.
    juce::FileOutputStream out { juce::File (path) };
    if (out.openedOk())
        out.writeText (text, false, false, nullptr);
}

void reportStageNotes (const juce::StringArray& lines)
{
    // Any non-empty value turns the notes on, even a relative path, which gets no log file.
    if (platform::environmentText ("SENNWICK_STAGE_LOG").empty())
        return;

    juce::String text;
    for (const auto& line : lines)
        text << line << "\n";
    std::cerr << text.toStdString() << std::flush;
}
} // namespace sennwick::ui
