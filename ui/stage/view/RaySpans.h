#pragma once

#include "ui/stage/view/StageOverlays.h"

#include <vector>

namespace sennwick::ui
{
/** Which pixels of each row of a picture the rays can touch, as runs of columns: the pixels
    near each straight piece of a ray and the boxes of the rings. The rays' bounding boxes are
    mostly empty (a ray runs across its box), so a blend over the runs alone visits a small part
    of what a blend over the boxes would. */
/** The whole picture pixels under a box of component pixels, at a scale of picture pixels per
    component pixel, inside a picture of width x height. */
juce::Rectangle<int> pictureBoxOf (juce::Rectangle<int> componentBox, float scale, int width, int height);

class RaySpans
{
public:
    struct Span
    {
        int x0, x1;  ///< columns x0 .. x1 - 1
        int at = 0;  ///< where its first pixel goes when every run's pixels are laid end to end, row by row
    };

    /** The runs of the shapes (component coordinates) in a picture of width x height pixels
        at a scale of picture pixels per component pixel. */
    void build (const std::vector<RaysShape>& shapes, float scale, int width, int height);

    /** The runs of row y, left to right, none overlapping; none outside the picture. */
    const Span* rowBegin (int y) const noexcept;
    const Span* rowEnd (int y) const noexcept;

    /** How many pixels all the runs hold. */
    int pixelCount() const noexcept { return pixels; }

    void clear();

private:
    struct RowSpan
    {
        int y, x0, x1;
    };
    void addPiece (const RayPiece& piece, float scale);
    void addBox (juce::Rectangle<int> box, float scale);

    int width = 0, height = 0, pixels = 0;
    std::vector<RowSpan> gathered; ///< before sorting and merging
    std::vector<Span> byRow;       ///< gathered, row by row
    std::vector<int> cursor;       ///< where the next run of each row goes in byRow
    std::vector<Span> spans;       ///< merged, row by row
    std::vector<int> rowStart;     ///< height + 1 offsets into spans
};
} // namespace sennwick::ui
