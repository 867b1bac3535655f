sennwick_add_bench(peers ${CMAKE_SOURCE_DIR}/bench/PeersBench.cpp)
target_link_libraries(bench_peers PRIVATE sennwick_core)
