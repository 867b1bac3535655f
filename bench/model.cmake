sennwick_add_bench(model ${CMAKE_SOURCE_DIR}/bench/ModelBench.cpp)
target_include_directories(bench_model PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_model PRIVATE sennwick_core)
