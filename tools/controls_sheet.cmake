# sennwick_controls_sheet: writes one PNG of the glass controls, to look at.
add_executable(sennwick_controls_sheet ${CMAKE_CURRENT_LIST_DIR}/ControlsSheet.cpp)
target_include_directories(sennwick_controls_sheet PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(sennwick_controls_sheet PRIVATE sennwick_uikit)
sennwick_warnings(sennwick_controls_sheet)
