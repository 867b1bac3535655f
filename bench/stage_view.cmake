sennwick_add_bench(stage_view ${CMAKE_SOURCE_DIR}/bench/StageViewBench.cpp)
target_link_libraries(bench_stage_view PRIVATE sennwick_ui)
