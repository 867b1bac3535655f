# Each test file is its own GoogleTest executable and ctest entry, so one
# failing or unfinished file never stops the others from building.
find_package(GTest REQUIRED)

# sennwick_add_test_folder(<folder under tests/> <libraries...>)
function(sennwick_add_test_folder folder)
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*Test.cpp)
    file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/support/*.cpp)
    string(REPLACE "/" "_" prefix "${folder}")
    foreach(source IN LISTS test_sources)
        get_filename_component(name ${source} NAME_WE)
        set(target "test_${prefix}_${name}")
        add_executable(${target} ${source} ${support_sources})
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
        target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
        sennwick_warnings(${target})
        add_test(NAME ${prefix}.${name} COMMAND ${target})
        set_tests_properties(${prefix}.${name} PROPERTIES TIMEOUT 600 LABELS ${prefix})
    endforeach()
endfunction()

# sennwick_add_test_sources(<folder under tests/> <sources...>): more sources for every test of a
# folder, for support that lies outside the folder's own support/.
function(sennwick_add_test_sources folder)
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*Test.cpp)
    string(REPLACE "/" "_" prefix "${folder}")
    foreach(source IN LISTS test_sources)
        get_filename_component(name ${source} NAME_WE)
        target_sources(test_${prefix}_${name} PRIVATE ${ARGN})
    endforeach()
endfunction()
