sennwick_add_bench(processor ${CMAKE_SOURCE_DIR}/bench/ProcessorBench.cpp)
target_link_libraries(bench_processor PRIVATE sennwick_core)
