sennwick_add_bench(processor ${CMAKE_SOURCE_DIR}/bench/ProcessorBench.cpp)
target_link_libraries(bench_processor PRIVATE sennwick_core)
# The first-instance runs load the built bundle as a host does.
add_dependencies(bench_processor Sennwick_VST3)
target_compile_definitions(bench_processor PRIVATE
    SENNWICK_VST3_BUNDLE="$<PATH:GET_PARENT_PATH,$<PATH:GET_PARENT_PATH,$<TARGET_FILE_DIR:Sennwick_VST3>>>")
