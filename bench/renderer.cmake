sennwick_add_bench(renderer ${CMAKE_SOURCE_DIR}/bench/RendererBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/ui/stage/support/TestRoom.cpp)
target_include_directories(bench_renderer PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_renderer PRIVATE sennwick_ui)
