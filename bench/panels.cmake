sennwick_add_bench(panels ${CMAKE_SOURCE_DIR}/bench/PanelsBench.cpp)
target_include_directories(bench_panels PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_panels PRIVATE sennwick_ui)
