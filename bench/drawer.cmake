sennwick_add_bench(drawer ${CMAKE_SOURCE_DIR}/bench/DrawerBench.cpp)
target_include_directories(bench_drawer PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_drawer PRIVATE sennwick_ui)
