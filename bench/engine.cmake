sennwick_add_bench(engine ${CMAKE_SOURCE_DIR}/bench/EngineBench.cpp ${CMAKE_SOURCE_DIR}/bench/YardstickFdn.cpp)
target_link_libraries(bench_engine PRIVATE sennwick_engine)
