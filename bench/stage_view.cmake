sennwick_add_bench(stage_view ${CMAKE_SOURCE_DIR}/bench/StageViewBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/ui/stage/support/FramedRoom.cpp
    ${CMAKE_SOURCE_DIR}/tests/ui/stage/support/StageFixture.cpp)
target_include_directories(bench_stage_view PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_stage_view PRIVATE sennwick_ui)
