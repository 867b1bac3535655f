# Everything in resources/ is compiled into every deliverable as JUCE binary
# data (namespace SennwickBinary); nothing is read from disk at run time.
file(GLOB_RECURSE SENNWICK_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/resources/*.json
    ${CMAKE_SOURCE_DIR}/resources/*.ttf
    ${CMAKE_SOURCE_DIR}/resources/*.png
    ${CMAKE_SOURCE_DIR}/resources/*.svg)

if(SENNWICK_RESOURCE_FILES)
    juce_add_binary_data(sennwick_resources
        HEADER_NAME SennwickBinary.h
        NAMESPACE SennwickBinary
        SOURCES ${SENNWICK_RESOURCE_FILES})
else()
    add_library(sennwick_resources INTERFACE)
endif()
