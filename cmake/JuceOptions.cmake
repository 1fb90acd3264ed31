# Every JUCE setting of the project lives here, on one interface target that all our targets link,
# so that the module code and our own code are always compiled with the same configuration.

add_library(sonarium_juce_options INTERFACE)

target_compile_definitions(sonarium_juce_options INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_WEB_BROWSER=0
    # The version check fetches its file over https: JUCE's own socket code speaks plain http only.
    JUCE_USE_CURL=1
    JUCE_JACK=1
    JUCE_ALSA=1
    LINUX=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)

# g++ 12 reports false dangling-pointer warnings inside JUCE's ListenerList.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options(sonarium_juce_options INTERFACE -Wno-dangling-pointer)
endif()

get_target_property(SONARIUM_JUCE_MODULES_DIR juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)

# Warnings for our own code only; the module sources keep JUCE's own settings.
add_library(sonarium_warnings INTERFACE)
target_link_libraries(sonarium_warnings INTERFACE juce::juce_recommended_warning_flags)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options(sonarium_warnings INTERFACE -Wno-dangling-pointer)
endif()

# sonarium_add_juce_modules (target module...)
# Compiles the given JUCE modules once into a static library. Consumers get the module headers and
# the JUCE_MODULE_AVAILABLE_ definitions, but not the module sources, so no module is compiled twice
# into one program.
function(sonarium_add_juce_modules target)
    add_library(${target} STATIC)
    set(available)
    foreach(module IN LISTS ARGN)
        target_link_libraries(${target} PRIVATE juce::${module})
        list(APPEND available JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()
    target_link_libraries(${target} PUBLIC sonarium_juce_options)
    # juce_core calls libcurl directly (JUCE_USE_CURL above): whoever links the module library
    # links libcurl with it, so that every program agrees.
    if("juce_core" IN_LIST ARGN)
        target_link_libraries(${target} PUBLIC juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
    endif()
    target_compile_definitions(${target} INTERFACE ${available})
    target_include_directories(${target} SYSTEM INTERFACE ${SONARIUM_JUCE_MODULES_DIR})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)

    # JUCE's WAV reader turns every bit of a file's channel mask into a channel type, past the end
    # of the enumeration for files that claim hundreds of channels: harmless, and not our code to
    # change. Our own code keeps the check.
    if(SONARIUM_ASAN OR SONARIUM_FUZZ)
        target_compile_options(${target} PRIVATE -fno-sanitize=enum)
    endif()
endfunction()

# The modules the engine is built on: no GUI, no OpenGL.
set(SONARIUM_ENGINE_MODULES
    juce_core juce_events juce_data_structures juce_audio_basics juce_audio_formats juce_audio_devices)

# The drawing modules, compiled once on top of the engine's set (sonarium_engine_juce, made in
# engine/): only their own sources go in. On Linux no engine module changes with the availability of
# a GUI module (JUCE checks that on macOS, iOS and Windows only), so both sets agree.
set(SONARIUM_GUI_MODULES
    juce_graphics juce_gui_basics juce_gui_extra juce_opengl juce_audio_processors juce_audio_utils)
add_library(sonarium_gui_juce STATIC)
foreach(module IN LISTS SONARIUM_GUI_MODULES)
    get_target_property(sources juce::${module} INTERFACE_SOURCES)
    target_sources(sonarium_gui_juce PRIVATE ${sources})
    target_compile_definitions(sonarium_gui_juce PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_link_libraries(sonarium_gui_juce
    PUBLIC sonarium_engine_juce juce::pkgconfig_juce_graphics_LINUX_DEPS juce::pkgconfig_JUCE_IMG_LINUX_DEPS GL)
set_target_properties(sonarium_gui_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(SONARIUM_ASAN OR SONARIUM_FUZZ)
    target_compile_options(sonarium_gui_juce PRIVATE -fno-sanitize=enum)
endif()
