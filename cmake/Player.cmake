# The standalone stems player's window and program.
#
# The player's window classes (transport strip, player component, placing, main window) live
# in standalone/ beside the model and are built into sennwick_standalone, which therefore also
# needs the stage and the editor. The program `Sennwick` adds only the application object.

target_link_libraries(sennwick_standalone PUBLIC sennwick_ui)

# JACK beside ALSA for the player's audio device (PipeWire's JACK serves it on current
# desktops). Only the audio-device module needs the flag, and only the player makes devices;
# JUCE opens libjack at run time, so nothing links against it.
set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
    PROPERTIES COMPILE_DEFINITIONS JUCE_JACK=1)

add_executable(Sennwick_Player ${CMAKE_SOURCE_DIR}/standalone/app/StageApp.cpp)
target_link_libraries(Sennwick_Player PRIVATE sennwick_standalone sennwick_version)
set_target_properties(Sennwick_Player PROPERTIES
    OUTPUT_NAME Sennwick
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/player/bin)
sennwick_warnings(Sennwick_Player)

# The room art beside the program too (<build>/player/Resources/Stage), where its search looks
# first; kept out of <build>/Resources, which the test programs in <build>/tests would find.
sennwick_stage_art_beside(Sennwick_Player)
