/*
 * Fixes the wording that the stage shows and offers to assistive technology: directions, element
 * titles and descriptions, tooltips and the readout line. The functions are pure, so each test
 * passes values in and compares the whole string or its start. Missing names, unknown roles and a
 * NaN angle must still give readable text.
 */
#include "ui/stage/view/StageTexts.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;
using sennwick::stage::Source;

namespace
{
Source sourceOf (const char* name, const char* role)
{
    Source s;
    s.name = name;
    s.role = role;
    return s;
}
} // namespace

TEST (StageTexts, DirectionRoundsHalvesToEven)
{
    struct Case { double angle; const char* text; };
    // The angle is rounded first and the side chosen afterwards, so -0.4 becomes 0 and reads as
    // straight ahead, not as 0 degrees left. Halves go to the even number: 2.5 gives 2, 3.5 gives
    // 4.
    const Case cases[] {
        { 0.0, "straight ahead" },     { -0.4, "straight ahead" },  { 0.5, "straight ahead" },
        { -0.6, "1 degrees left" },    { 2.5, "2 degrees right" },  { 3.5, "4 degrees right" },
        { -12.2, "12 degrees left" },  { 90.0, "90 degrees right" }, { std::nan (""), "straight ahead" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (directionText (c.angle), juce::String (c.text)) << c.angle;
}

TEST (StageTexts, ElementTitleAndDescriptionUseTheRoleName)
{
    // The description uses the role even when a name is set, while the title prefers the name and
    // falls back to the role. An unknown role reads as Other in both.
    EXPECT_EQ (sourceElementDescription (sourceOf ("Lead vox", "vocal"), 3.43, -12.0), "Vocal, 3.4 m away, 12 degrees left");
    EXPECT_EQ (sourceElementDescription (sourceOf ("", "bass"), 5.0, 0.2), "Bass, 5.0 m away, straight ahead");
    EXPECT_EQ (sourceElementTitle (sourceOf ("Lead vox", "vocal")), "Lead vox");
    EXPECT_EQ (sourceElementTitle (sourceOf ("", "overheads")), "Overheads / Room");
    EXPECT_EQ (sourceElementTitle (sourceOf ("", "theremin")), "Other");
    EXPECT_TRUE (sourceElementDescription (sourceOf ("x", "theremin"), 1.0, 0.0).startsWith ("Other, "));
}

TEST (StageTexts, TooltipNamesTheHoveredSourceElseDescribesTheStage)
{
    const auto vocal = sourceOf ("Lead vox", "vocal");
    // juce::String expects plain ASCII from a bare literal, so the dash has to be marked as UTF-8.
    const auto dash = juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
    EXPECT_EQ (stageTooltip (&vocal),
               "LEAD VOX" + dash + "drag to move it in the room; Shift holds its level, Ctrl moves it finely, arrows nudge.");
    EXPECT_EQ (stageTooltip (nullptr),
               "STAGE" + dash + "click a source to open it; drag to move, Shift holds the level, P switches STAGE and PLAN.");
    // The command key is Ctrl here.
    EXPECT_EQ (sourceElementHelp(), "Press to select it; then the arrow keys move it (Shift fine, Ctrl coarse).");
}

TEST (StageTexts, ReadoutValueCarriesTheRatiosSign)
{
    EXPECT_EQ (readoutValueText (3.21, 1.4), "3.2 m   DRR +1.4 dB");
    EXPECT_EQ (readoutValueText (6.8, -3.0), "6.8 m   DRR -3.0 dB");
    // Zero carries a plus sign too, so the value has a sign in all three cases.
    EXPECT_EQ (readoutValueText (2.0, 0.0), "2.0 m   DRR +0.0 dB");
}
