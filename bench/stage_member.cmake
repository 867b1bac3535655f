sennwick_add_bench(stage_member ${CMAKE_SOURCE_DIR}/bench/StageMemberBench.cpp)
target_link_libraries(bench_stage_member PRIVATE sennwick_core)
