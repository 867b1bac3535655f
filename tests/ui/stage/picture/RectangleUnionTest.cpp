#include "ui/stage/picture/RectangleUnion.h"

#include <gtest/gtest.h>

using sennwick::ui::unionOfRectangles;
using R = juce::Rectangle<int>;

namespace
{
// Every pixel of the bounds is inside exactly as many result rectangles as it is inside the union (0 or 1).
void expectSameArea (const std::vector<R>& rects, const juce::RectangleList<int>& result)
{
    R bounds;
    for (const auto& r : rects)
        bounds = bounds.isEmpty() ? r : (r.isEmpty() ? bounds : bounds.getUnion (r));
    for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
        for (int x = bounds.getX(); x < bounds.getRight(); ++x)
        {
            int inside = 0;
            for (const auto& r : result)
                inside += r.contains (x, y) ? 1 : 0;
            const bool wanted = std::any_of (rects.begin(), rects.end(), [&] (const R& r) { return r.contains (x, y); });
            ASSERT_EQ (inside, wanted ? 1 : 0) << x << ", " << y;
        }
}
} // namespace

TEST (RectangleUnion, MergesOverlappingAndTouchingRectanglesIntoTheSameArea)
{
    struct Case
    {
        std::vector<R> rects;
        int expectedCount;
    };
    const Case cases[] = {
        { {}, 0 },
        { { R (), R (5, 5, 0, 3) }, 0 },
        { { R (0, 0, 10, 10) }, 1 },
        { { R (0, 0, 10, 10), R (10, 0, 5, 10) }, 1 },  // touching side by side
        { { R (0, 0, 10, 10), R (0, 10, 10, 4) }, 1 },  // touching one above the other
        { { R (0, 0, 10, 10), R (2, 2, 3, 3) }, 1 },    // one inside the other
        { { R (0, 0, 10, 10), R (20, 0, 5, 5) }, 2 },
        { { R (0, 0, 10, 10), R (5, 5, 10, 10) }, 3 },  // an overlap in steps
        { { R (0, 0, 4, 4), R (0, 8, 4, 4) }, 2 },      // a gap between them
    };
    for (const auto& c : cases)
    {
        const auto result = unionOfRectangles (c.rects);
        EXPECT_EQ (result.getNumRectangles(), c.expectedCount);
        expectSameArea (c.rects, result);
    }

    std::vector<R> many;
    juce::Random random (3);
    for (int i = 0; i < 60; ++i)
        many.emplace_back (random.nextInt (80), random.nextInt (60), 1 + random.nextInt (30), 1 + random.nextInt (30));
    expectSameArea (many, unionOfRectangles (many));
}
