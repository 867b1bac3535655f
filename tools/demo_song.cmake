# sennwick_demosong: writes the demo song's four stems (resources/demo holds its output).
#   build/tools/sennwick_demosong resources/demo
add_executable(sennwick_demosong ${CMAKE_CURRENT_SOURCE_DIR}/DemoSongGenerator.cpp)
target_link_libraries(sennwick_demosong PRIVATE sennwick_juce)
sennwick_warnings(sennwick_demosong)
