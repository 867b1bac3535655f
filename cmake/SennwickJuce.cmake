# JUCE 7.0.5 from Debian, compiled once into sennwick_juce. Every target that
# needs JUCE links it and sees the same module configuration.

find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's JUCE leaves the codecs out and includes the system headers instead.
pkg_check_modules(SENNWICK_CODECS REQUIRED IMPORTED_TARGET
    libpng libjpeg flac vorbis vorbisfile vorbisenc ogg zlib)

add_library(sennwick_juce STATIC)
target_link_libraries(sennwick_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_cryptography
    PUBLIC
        PkgConfig::SENNWICK_CODECS)

target_compile_definitions(sennwick_juce PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    # jassert stays in every build (all but Debug define NDEBUG, which would take it out) and
    # reports a failure through juce::Logger: the product only logs it, the tests of core/
    # fail on one of ours.
    JUCE_LOG_ASSERTIONS=1)

# Hand the modules' include folders and their JUCE_MODULE_AVAILABLE_* flags to
# every dependant without handing over the module sources themselves.
target_include_directories(sennwick_juce INTERFACE
    $<TARGET_PROPERTY:sennwick_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(sennwick_juce INTERFACE
    $<TARGET_PROPERTY:sennwick_juce,COMPILE_DEFINITIONS>)
