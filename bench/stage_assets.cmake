sennwick_add_bench(stage_assets ${CMAKE_SOURCE_DIR}/bench/StageAssetsBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/ui/stage/support/StageFixture.cpp)
target_include_directories(bench_stage_assets PRIVATE ${CMAKE_SOURCE_DIR}/tests/ui/stage)
target_link_libraries(bench_stage_assets PRIVATE sennwick_ui)
