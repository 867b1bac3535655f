# Compiler launcher, linker and sanitizer settings shared by every target.

find_package(Threads REQUIRED)

find_program(SENNWICK_CCACHE ccache)
if(SENNWICK_CCACHE)
    # Build folders differ between checkouts and helpers; relative paths and
    # no hashed working directory let them share one cache.
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=time_macros,include_file_mtime ${SENNWICK_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

find_program(SENNWICK_LLD ld.lld)
if(SENNWICK_LLD)
    add_link_options(-fuse-ld=lld)
endif()

if(SENNWICK_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(SENNWICK_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT SENNWICK_SANITIZE STREQUAL "")
    message(FATAL_ERROR "SENNWICK_SANITIZE must be empty, address or thread")
endif()

# Our own targets get warnings; JUCE's sources are compiled without them.
function(sennwick_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
