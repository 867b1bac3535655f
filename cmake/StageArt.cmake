# The rendered room art (resources/stage/, made by scripts/stage-art) is installed beside each
# program that shows the stage: <folder of the program file>/../Resources/Stage, which is
# Contents/Resources/Stage inside a VST3 bundle. The room-art search looks there first.
#   sennwick_stage_art_beside(<target>): copies it after each link of target, and again when
#   the art changes, through <target>_stage_art (part of all; build it with target alone).
file(GLOB_RECURSE SENNWICK_STAGE_ART_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/stage/*)

function(sennwick_stage_art_beside target)
    if(NOT SENNWICK_STAGE_ART_FILES)
        return()
    endif()
    set(stage "$<TARGET_FILE_DIR:${target}>/../Resources/Stage")
    set(copy
        COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/resources/stage "${stage}")
    # Again when the art changes, and whenever the program is linked anew (a fresh bundle).
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_stage_art.stamp)
    add_custom_command(OUTPUT ${stamp} ${copy}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${SENNWICK_STAGE_ART_FILES}
        COMMENT "Room art beside ${target}"
        VERBATIM)
    add_custom_target(${target}_stage_art ALL DEPENDS ${stamp})
    add_custom_command(TARGET ${target} POST_BUILD ${copy} VERBATIM)
endfunction()
