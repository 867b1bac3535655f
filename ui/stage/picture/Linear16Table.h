#pragma once

#include <array>

namespace sennwick::ui
{
/** The 16-bit linear value of each sRGB byte: lround (toLinear[i] x 65535). Made once per
    process on first use; read from the renderer's band workers too. */
const std::array<int, 256>& linear16Table();
} // namespace sennwick::ui
