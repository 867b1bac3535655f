#pragma once
#include "core/stage/Plot.h"
#include <vector>

namespace sennwick::stage
{
/** The built-in plots compiled into every deliverable, in file-name order, each parsed anew
    (no cache; callers keep the list they need). A document that does not validate is left
    out and the others still load. No plot is ever read from disk. */
std::vector<Plot> loadPlotPresets();
} // namespace sennwick::stage
