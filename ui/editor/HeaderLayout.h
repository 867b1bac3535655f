#pragma once
#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the header bar's controls sit, in design units of a bar 1440 units wide, and the plain
// hit-test functions over them. No state; any thread.
namespace sennwick::ui::header
{
inline constexpr float kDesignWidth = 1440.0f;
inline constexpr float kDesignHeight = 78.0f;
inline constexpr float kClickableHeight = 56.0f;

inline constexpr int kNumZones = 15;

/** The zones in index order. */
namespace zone
{
inline constexpr int previousRoom = 0, room = 1, nextRoom = 2, seat = 3, array = 4, sceneA = 5, sceneD = 8,
                     plots = 9, undo = 10, redo = 11, stage = 12, plan = 13, more = 14;
/** The press target of SYNC: no zone of the table, it lies inside the room zone. */
inline constexpr int sync = 15;
} // namespace zone

/** How a zone is drawn. */
enum class ZoneShape { circle, pill, key, seat };

struct ZoneSpec
{
    juce::Rectangle<float> area; ///< design units
    ZoneShape shape;
    int keyArt;                  ///< index into HeaderArt::keys, -1 for none
};

inline const std::array<ZoneSpec, kNumZones> kZones { {
    { { 356.0f, 16.0f, 24.0f, 24.0f }, ZoneShape::circle, -1 },
    { { 386.0f, 12.0f, 202.0f, 32.0f }, ZoneShape::pill, -1 },
    { { 594.0f, 16.0f, 24.0f, 24.0f }, ZoneShape::circle, -1 },
    { { 660.0f, 14.0f, 174.0f, 28.0f }, ZoneShape::seat, -1 },
    { { 850.0f, 12.0f, 76.0f, 32.0f }, ZoneShape::pill, -1 },
    { { 935.0f, 16.0f, 22.0f, 24.0f }, ZoneShape::key, 0 },
    { { 961.0f, 16.0f, 22.0f, 24.0f }, ZoneShape::key, 1 },
    { { 987.0f, 16.0f, 22.0f, 24.0f }, ZoneShape::key, 2 },
    { { 1013.0f, 16.0f, 22.0f, 24.0f }, ZoneShape::key, 3 },
    { { 1050.0f, 14.0f, 64.0f, 28.0f }, ZoneShape::key, 4 },
    { { 1124.0f, 16.0f, 24.0f, 24.0f }, ZoneShape::circle, -1 },
    { { 1152.0f, 16.0f, 24.0f, 24.0f }, ZoneShape::circle, -1 },
    { { 1188.0f, 14.0f, 52.0f, 28.0f }, ZoneShape::key, 5 },
    { { 1244.0f, 14.0f, 48.0f, 28.0f }, ZoneShape::key, 6 },
    { { 1304.0f, 16.0f, 24.0f, 24.0f }, ZoneShape::circle, -1 },
} };

/** SYNC's click area, which its label fills: the right end of the room pill, right of the
    room's name. "SETTINGS DIFFER · SYNC" runs 115 units on one line, so it is wrapped into it. */
inline const juce::Rectangle<float> kSyncArea { 514.0f, 12.0f, 64.0f, 32.0f };
/** The distance between the lines of a wrapped SYNC label. */
inline constexpr float kSyncLinePitch = 10.0f;
inline const juce::Rectangle<float> kBrandArea { 14.0f, 13.0f, 119.58948f, 30.0f };
inline const juce::Rectangle<float> kRoomNameArea { 398.0f, 12.0f, 114.0f, 32.0f };
inline const juce::Rectangle<float> kSeatRegion { 660.0f, 12.0f, 132.0f, 32.0f };
inline const juce::Rectangle<float> kSeatValueArea { 790.0f, 17.0f, 44.0f, 22.0f };
inline const juce::Rectangle<float> kArrayNameArea { 850.0f, 12.0f, 76.0f, 32.0f };
inline constexpr float kSeatStart = 672.0f;  ///< the slider's 0 %
inline constexpr float kSeatLength = 108.0f; ///< units for 100 %

/** The zone rectangles and the SYNC rectangle of a bar of that width, in its pixels. */
struct Layout
{
    std::array<juce::Rectangle<float>, kNumZones> zones;
    juce::Rectangle<float> sync;
};

Layout layoutFor (float barWidth);

/** True inside the top 56 units (computed in floats) at x >= 0. */
bool takesClick (float barWidth, int x, int y);

/** True when the rectangle holds the point: left and top edges inside, right and bottom
    outside. */
bool holds (juce::Rectangle<float> area, juce::Point<float> point);

/** The first zone in index order whose rectangle holds the point (left and top edges inside,
    right and bottom outside); -1 for none. SYNC is not tested. */
int zoneAt (const Layout& layout, juce::Point<float> point);

/** A label broken at its spaces into lines no wider than width in the font, as many words on a
    line as fit; a lone "·" goes with the word after it. A word wider than width stands alone. */
juce::StringArray wrapLabel (const juce::String& text, const juce::Font& font, float width);

/** The seat in percent for a pointer x in bar pixels, 0 .. 100. */
float seatFromX (float barWidth, float x);
} // namespace sennwick::ui::header
