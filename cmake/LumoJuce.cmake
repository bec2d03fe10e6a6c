# JUCE from Debian's juce-modules-source, compiled once into a static,
# position-independent, hidden-visibility library `lumo_juce`. Consumers get
# the include paths and definitions, not the module sources again. A build
# given LUMO_THIRD_PARTY_FROM links the library that build compiled instead
# (see LumoThirdParty.cmake).
find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)

set(LUMO_JUCE_MODULES
  juce::juce_core
  juce::juce_events
  juce::juce_data_structures
  juce::juce_graphics
  juce::juce_gui_basics
  juce::juce_audio_basics
  juce::juce_audio_formats
  juce::juce_dsp)
if(LUMO_PREBUILT_JUCE)
  add_library(lumo_juce STATIC IMPORTED GLOBAL)
  set_target_properties(lumo_juce PROPERTIES IMPORTED_LOCATION ${LUMO_PREBUILT_JUCE})
  # What the modules need at link time, as the compiled library hands it on.
  foreach(module ${LUMO_JUCE_MODULES})
    target_link_libraries(lumo_juce INTERFACE $<LINK_ONLY:${module}>)
  endforeach()
  set(lumo_juce_usage INTERFACE)
else()
  add_library(lumo_juce STATIC)
  target_link_libraries(lumo_juce PRIVATE ${LUMO_JUCE_MODULES})
  target_compile_options(lumo_juce PRIVATE -w)
  set_target_properties(lumo_juce PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON UNITY_BUILD OFF)
  set(lumo_juce_usage PUBLIC)
endif()
set(LUMO_JUCE_DEFINITIONS
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_STANDALONE_APPLICATION=0
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_XSHM=0
  JUCE_DSP_USE_INTEL_MKL=0
  # Debian's JUCE has no bundled FLAC/Ogg code; the system writes WAV only.
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0)
target_compile_definitions(lumo_juce ${lumo_juce_usage} ${LUMO_JUCE_DEFINITIONS}
  # JUCE's debug checks must agree between the library and its users.
  $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>)

# Include paths of the modules, as SYSTEM so their warnings stay theirs.
target_include_directories(lumo_juce SYSTEM INTERFACE ${JUCE_MODULES_DIR})

find_package(PkgConfig REQUIRED)
pkg_check_modules(LUMO_JUCE_SYS REQUIRED IMPORTED_TARGET libpng libjpeg freetype2 x11)
find_package(Threads REQUIRED)
target_link_libraries(lumo_juce ${lumo_juce_usage} PkgConfig::LUMO_JUCE_SYS Threads::Threads ${CMAKE_DL_LIBS} rt)
