# The UI art: drawn at build time by tools/ (sennwick_artgen) into <build>/art,
# then compiled with the committed typefaces into sennwick_art (namespace
# ArtData). The file order here is the order of the generated tables.
set(SENNWICK_ART_DIR ${CMAKE_BINARY_DIR}/art)
set(SENNWICK_FONT_DIR ${CMAKE_SOURCE_DIR}/resources/fonts)

set(art_panel_names
    arc_00 arc_01 arc_02 arc_10 arc_11 arc_12 chip chiplamp dapply deck dlamp dmeter
    drawer drows drows_na fkey_export fkey_loop fkey_open footer fplay ftime hcap header
    hkey_plan hkey_plots hkey_scene_A hkey_scene_B hkey_scene_C hkey_scene_D hkey_stage
    hlamp hseat jewel key_lock key_roomonly key_solo pointer)
set(art_font_words SKCaption SKLegend SKName SKRead SKTitle SKTrack SKUnit SKValue Chrome)

set(art_generated
    ${SENNWICK_ART_DIR}/orvane-mark-320.png
    ${SENNWICK_ART_DIR}/orvane-wordmark-ondark.svg)
foreach(name IN LISTS art_panel_names)
    list(APPEND art_generated ${SENNWICK_ART_DIR}/${name}@2x.png ${SENNWICK_ART_DIR}/${name}@3.6x.png)
endforeach()
set(art_fonts)
foreach(word IN LISTS art_font_words)
    list(APPEND art_fonts ${SENNWICK_FONT_DIR}/Archivo-${word}.ttf)
endforeach()
set(art_knob_frames)
foreach(strip knob_secondary knob_secondary_lens knob_secondary_lensidle)
    foreach(frame RANGE 60)
        if(frame LESS 10)
            set(number 00${frame})
        else()
            set(number 0${frame})
        endif()
        list(APPEND art_knob_frames
            ${SENNWICK_ART_DIR}/${strip}_${number}_x2.png ${SENNWICK_ART_DIR}/${strip}_${number}_x36.png)
    endforeach()
endforeach()
list(APPEND art_generated ${art_knob_frames})

# juce_add_binary_data insists that its inputs exist when it is configured and
# re-runs only when its input list changes: give it empty stand-ins until the
# first build draws the art, and touch the list whenever the art is redrawn.
file(MAKE_DIRECTORY ${SENNWICK_ART_DIR})
foreach(file IN LISTS art_generated)
    if(NOT EXISTS ${file})
        file(TOUCH ${file})
    endif()
endforeach()
set(art_input_list ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_sennwick_art/JuceLibraryCode/input_file_list)

add_custom_command(
    OUTPUT ${art_generated}
    BYPRODUCTS ${art_input_list}
    COMMAND sennwick_artgen ${SENNWICK_ART_DIR} ${SENNWICK_FONT_DIR}/Archivo-Chrome.ttf
    COMMAND ${CMAKE_COMMAND} -E touch ${art_input_list}
    DEPENDS sennwick_artgen ${art_fonts}
    COMMENT "Drawing the UI art"
    VERBATIM)
add_custom_target(sennwick_art_files DEPENDS ${art_generated})

list(SUBLIST art_generated 0 76 art_brand_and_panels)
juce_add_binary_data(sennwick_art
    NAMESPACE ArtData
    HEADER_NAME ArtData.h
    SOURCES ${art_brand_and_panels} ${art_fonts} ${art_knob_frames})
add_dependencies(sennwick_art sennwick_art_files)
