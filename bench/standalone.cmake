if(TARGET sennwick_standalone)
    sennwick_add_bench(standalone ${CMAKE_SOURCE_DIR}/bench/StandaloneBench.cpp)
    target_link_libraries(bench_standalone PRIVATE sennwick_standalone)
endif()
