# Data compiled into every deliverable as JUCE binary data; nothing of it is
# read from disk at run time.
#   sennwick_plots: resources/plots/*.json, namespace PlotData (the built-in plots)
#   sennwick_art:   the UI art and typefaces, namespace ArtData (cmake/Art.cmake)
file(GLOB SENNWICK_PLOT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/plots/*.json)
if(SENNWICK_PLOT_FILES)
    juce_add_binary_data(sennwick_plots
        HEADER_NAME PlotData.h
        NAMESPACE PlotData
        SOURCES ${SENNWICK_PLOT_FILES})
else()
    add_library(sennwick_plots INTERFACE)
endif()

include(${CMAKE_SOURCE_DIR}/cmake/Art.cmake OPTIONAL)
if(NOT TARGET sennwick_art)
    add_library(sennwick_art INTERFACE)
endif()
