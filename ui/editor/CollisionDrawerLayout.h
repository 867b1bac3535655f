#pragma once
#include <juce_graphics/juce_graphics.h>

#include <vector>

// The collision drawer's geometry, what the pointer is over, and the words for a masking
// band: plain functions, so hit testing and texts are checked without a display.
namespace sennwick::ui
{
/** What the pointer is over (the drawer's hover values); i >= 0 is the APPLY of row i. */
namespace drawerTarget
{
inline constexpr int nothing = -1;
inline constexpr int chip = -2;
inline constexpr int close = -3;
} // namespace drawerTarget

/** The drawer's rectangles in component coordinates at a design scale s. */
struct CollisionDrawerGeometry
{
    float scale = 1.0f;
    juce::Rectangle<float> panel; ///< the only part that takes clicks

    juce::Rectangle<float> row (int index) const;
    juce::Rectangle<float> apply (int index) const;
    juce::Rectangle<float> close() const;
    juce::Rectangle<float> chipCount() const;
};

/** The design scale of the drawer: its parent's width / 1440, or 1 without a positive width. */
float drawerScale (int parentWidth) noexcept;

/** The geometry for a component of the given local bounds (its panel inside a 24-unit margin). */
CollisionDrawerGeometry drawerGeometry (juce::Rectangle<float> localBounds, float scale) noexcept;

/** Half-open containment (left and top inside, right and bottom outside). */
bool containsPoint (juce::Rectangle<float> box, juce::Point<float> point) noexcept;

/** What lies under the point: open, the CLOSE button or the APPLY of a row that has a
    suggestion; folded, the chip (the whole panel); else nothing. */
int drawerTargetAt (const CollisionDrawerGeometry& geometry, bool open, const std::vector<bool>& rowHasSuggestion,
                    juce::Point<float> point);

/** Centre frequency (Hz) of masking band 0 .. 39: 40 equal steps of the ERB-rate scale
    from 50 Hz to 12 kHz. */
double maskingBandFrequency (int band) noexcept;

/** A band as the drawer writes it: "63" "Hz", "1.7" "kHz". */
struct BandText
{
    juce::String value;
    juce::String unit;
};
BandText maskingBandText (int band);
} // namespace sennwick::ui
