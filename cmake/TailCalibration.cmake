# The tail calibration of the engine (six rooms' tail units measured from their impulse
# responses) is the same for every process. The build measures it once with the engine's own
# code, compiled as the engine is, and compiles the numbers into sennwick_engine; a test keeps
# them equal to what the code measures.
set(SENNWICK_TAIL_CALIBRATION_SOURCES
    engine/TailCalibration.cpp engine/LateTail.cpp engine/DelaySet.cpp engine/RoomModel.cpp
    engine/RoomCatalogue.cpp engine/FilterDesign.cpp)
add_executable(sennwick_tailcalibration tools/TailCalibrationTable.cpp ${SENNWICK_TAIL_CALIBRATION_SOURCES})
target_include_directories(sennwick_tailcalibration PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(sennwick_tailcalibration PRIVATE ${SENNWICK_ENGINE_OPTIONS})
sennwick_warnings(sennwick_tailcalibration)

set(SENNWICK_TAIL_CALIBRATION_TABLE ${CMAKE_BINARY_DIR}/generated/engine/TailCalibrationValues.inc)
add_custom_command(
    OUTPUT ${SENNWICK_TAIL_CALIBRATION_TABLE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/engine
    COMMAND sennwick_tailcalibration ${SENNWICK_TAIL_CALIBRATION_TABLE}
    DEPENDS sennwick_tailcalibration
    COMMENT "Measuring the engine's tail calibration"
    VERBATIM)
