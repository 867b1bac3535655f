#include "engine/TailCalibration.h"

namespace sennwick::engine
{

const TailCalibration& processTailCalibration() noexcept
{
    // Written by the build's tail calibration program (tools/TailCalibrationTable.cpp).
    static constexpr TailCalibration calibration =
#include "TailCalibrationValues.inc"
        ;
    return calibration;
}

} // namespace sennwick::engine
