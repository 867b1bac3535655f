#include "ui/stage/view/RaySpans.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sennwick::ui
{
namespace
{
/** The x for which a x + b lies in lo .. hi, narrowed into [from, to]. */
void narrow (double a, double b, double lo, double hi, double& from, double& to)
{
    if (std::abs (a) < 1.0e-12)
    {
        if (b < lo || b > hi)
            to = -std::numeric_limits<double>::infinity();
        return;
    }
    const double p = (lo - b) / a, q = (hi - b) / a;
    from = std::max (from, std::min (p, q));
    to = std::min (to, std::max (p, q));
}
} // namespace

juce::Rectangle<int> pictureBoxOf (juce::Rectangle<int> componentBox, float scale, int width, int height)
{
    return componentBox.toFloat()
        .transformedBy (juce::AffineTransform::scale (scale))
        .getSmallestIntegerContainer()
        .getIntersection ({ 0, 0, width, height });
}

void RaySpans::build (const std::vector<RaysShape>& shapes, float scale, int newWidth, int newHeight)
{
    width = std::max (0, newWidth);
    height = std::max (0, newHeight);
    gathered.clear();
    for (const auto& shape : shapes)
    {
        for (const auto& piece : shape.pieces)
            addPiece (piece, scale);
        addBox (shape.ring, scale);
    }
    // The runs into their rows (a count per row, then each run into its row's place), then each
    // row's few by column: with every track's rays shown there are hundreds of thousands of runs,
    // and one sort of them all took longer than drawing the rays.
    rowStart.assign ((size_t) height + 1, 0);
    for (const auto& g : gathered)
        ++rowStart[(size_t) g.y + 1];
    for (int y = 0; y < height; ++y)
        rowStart[(size_t) y + 1] += rowStart[(size_t) y];
    cursor.assign (rowStart.begin(), rowStart.end() - 1);
    byRow.resize (gathered.size());
    for (const auto& g : gathered)
        byRow[(size_t) cursor[(size_t) g.y]++] = { g.x0, g.x1 };

    spans.clear();
    for (int y = 0; y < height; ++y)
    {
        const auto begin = byRow.begin() + rowStart[(size_t) y], end = byRow.begin() + rowStart[(size_t) y + 1];
        std::sort (begin, end, [] (const Span& a, const Span& b) { return a.x0 < b.x0; });
        rowStart[(size_t) y] = (int) spans.size();
        const size_t first = spans.size();
        for (auto g = begin; g != end; ++g)
        {
            if (spans.size() > first && g->x0 <= spans.back().x1)
                spans.back().x1 = std::max (spans.back().x1, g->x1);
            else
                spans.push_back (*g);
        }
    }
    rowStart[(size_t) height] = (int) spans.size();
    pixels = 0;
    for (auto& span : spans)
    {
        span.at = pixels;
        pixels += span.x1 - span.x0;
    }
}

const RaySpans::Span* RaySpans::rowBegin (int y) const noexcept
{
    return y >= 0 && y < height ? spans.data() + rowStart[(size_t) y] : nullptr;
}

const RaySpans::Span* RaySpans::rowEnd (int y) const noexcept
{
    return y >= 0 && y < height ? spans.data() + rowStart[(size_t) y + 1] : nullptr;
}

void RaySpans::clear()
{
    width = height = pixels = 0;
    gathered.clear();
    byRow.clear();
    cursor.clear();
    spans.clear();
    rowStart.clear();
}

void RaySpans::addPiece (const RayPiece& piece, float scale)
{
    const double s = scale;
    const double ax = piece.from.x * s, ay = piece.from.y * s, bx = piece.to.x * s, by = piece.to.y * s;
    // A pixel is touched only if its centre lies within half a diagonal of the strokes.
    const double r = piece.reach * s + 1.0;
    if (! (std::isfinite (ax) && std::isfinite (ay) && std::isfinite (bx) && std::isfinite (by) && std::isfinite (r)))
    {
        addBox (piece.bounds, scale);
        return;
    }
    const double dx = bx - ax, dy = by - ay, length = std::sqrt (dx * dx + dy * dy);
    const double ux = length > 1.0e-9 ? dx / length : 0.0, uy = length > 1.0e-9 ? dy / length : 0.0;
    const int top = (int) std::clamp (std::floor (std::min (ay, by) - r), 0.0, (double) height);
    const int bottom = (int) std::clamp (std::ceil (std::max (ay, by) + r), 0.0, (double) height);
    for (int y = top; y < bottom; ++y)
    {
        const double yc = y + 0.5;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        // The round ends, then the band along the line between them: the piece's reach meets
        // a row in one run, the union of the three.
        for (const auto [px, py] : { std::pair { ax, ay }, std::pair { bx, by } })
            if (const double off = yc - py; std::abs (off) <= r)
            {
                const double half = std::sqrt (r * r - off * off);
                lo = std::min (lo, px - half);
                hi = std::max (hi, px + half);
            }
        if (length > 1.0e-9)
        {
            double from = -std::numeric_limits<double>::infinity(), to = -from;
            narrow (ux, -ax * ux + (yc - ay) * uy, 0.0, length, from, to);  // along the piece
            narrow (-uy, ax * uy + (yc - ay) * ux, -r, r, from, to);        // across it
            if (from <= to)
            {
                lo = std::min (lo, from);
                hi = std::max (hi, to);
            }
        }
        if (! (lo <= hi))
            continue;
        const int x0 = (int) std::clamp (std::floor (lo), 0.0, (double) width);
        const int x1 = (int) std::clamp (std::ceil (hi) + 1.0, 0.0, (double) width);
        if (x0 < x1)
            gathered.push_back ({ y, x0, x1 });
    }
}

void RaySpans::addBox (juce::Rectangle<int> box, float scale)
{
    if (box.isEmpty())
        return;
    const auto inPicture = pictureBoxOf (box, scale, width, height);
    for (int y = inPicture.getY(); y < inPicture.getBottom(); ++y)
        gathered.push_back ({ y, inPicture.getX(), inPicture.getRight() });
}
} // namespace sennwick::ui
