if(TARGET sennwick_standalone)
    sennwick_add_bench(player ${CMAKE_SOURCE_DIR}/bench/PlayerBench.cpp)
    target_link_libraries(bench_player PRIVATE sennwick_standalone)
endif()
