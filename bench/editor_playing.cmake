sennwick_add_bench(editor_playing ${CMAKE_SOURCE_DIR}/bench/EditorPlayingBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/ui/editor/support/DesktopAtoms.cpp)
target_include_directories(bench_editor_playing PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_editor_playing PRIVATE sennwick_ui)
target_compile_definitions(bench_editor_playing PRIVATE SENNWICK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
