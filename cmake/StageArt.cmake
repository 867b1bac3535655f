# The rendered room art (resources/stage/, made by scripts/stage-art) is installed beside each
# program that shows the stage: <folder of the program file>/../Resources/Stage, which is
# Contents/Resources/Stage inside a VST3 bundle. The room-art search looks there first.
#   sennwick_stage_art_beside(<target>)
file(GLOB_RECURSE SENNWICK_STAGE_ART_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/stage/*)

function(sennwick_stage_art_beside target)
    if(NOT SENNWICK_STAGE_ART_FILES)
        return()
    endif()
    set(stage "$<TARGET_FILE_DIR:${target}>/../Resources/Stage")
    # The version file is copied last, so it stands for a complete copy.
    add_custom_command(
        OUTPUT "${stage}/stage-version.txt"
        COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/resources/stage "${stage}"
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/stage/stage-version.txt "${stage}/stage-version.txt"
        DEPENDS ${SENNWICK_STAGE_ART_FILES}
        COMMENT "Room art beside ${target}"
        VERBATIM)
    add_custom_target(${target}_stage_art ALL DEPENDS "${stage}/stage-version.txt")
    add_dependencies(${target} ${target}_stage_art)
endfunction()
