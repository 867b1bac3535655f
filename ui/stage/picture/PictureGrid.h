#pragma once

namespace sennwick::ui
{
/** The picture's size in device pixels and its coarse light grid of cellSize-pixel cells. */
struct PictureGrid
{
    int pixelW = 0, pixelH = 0;
    int cellSize = 2;
    int gridW = 0, gridH = 0;
};
} // namespace sennwick::ui
