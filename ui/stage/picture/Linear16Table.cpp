/*
 * Fills the table inside a function-local static, so when several band workers make the first call
 * at once, one builds it and the others wait.
 */
#include "ui/stage/picture/Linear16Table.h"

#include "ui/kit/LinearLightTables.h"

#include <cmath>

namespace sennwick::ui
{
const std::array<int, 256>& linear16Table()
{
    static const std::array<int, 256> table = [] {
        const auto& tables = art::linearLightTables();
        std::array<int, 256> values {};
        for (int i = 0; i < 256; ++i)
            values[(size_t) i] = (int) std::lround (tables.toLinear[(size_t) i] * 65535.0);
        return values;
    }();
    return table;
}
} // namespace sennwick::ui
