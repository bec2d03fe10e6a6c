# Third-party code compiled once per run. A build may link the JUCE library
# (lumo_juce), the VST 3 SDK files (torvalin_vst3_sdk) and the JUCE-built
# VST 3 test instrument as another build folder of this tree compiled them,
# instead of compiling them again:
#
#   cmake ... -DLUMO_THIRD_PARTY_FROM=<a build folder of the same build type, built>
#
# The test script's sanitizer, thread-sanitizer and fuzz builds take them from
# its Release build. Nothing is lost: that code links no lumo_warnings, so it
# is never instrumented, in any build.
#
# Every build that compiles them writes their files into
# <build>/LumoThirdParty.cmake; a reusing build reads it here, before the
# targets are declared (LumoJuce.cmake, torvalin/src/vst3, the test
# instrument's folder turn into imported targets of those files).
set(LUMO_THIRD_PARTY_FROM "" CACHE PATH
  "A built build folder of this tree whose JUCE library, VST 3 SDK library and test instrument this build links")

set(LUMO_THIRD_PARTY_MANIFEST ${CMAKE_BINARY_DIR}/LumoThirdParty.cmake)
if(LUMO_THIRD_PARTY_FROM)
  get_filename_component(from "${LUMO_THIRD_PARTY_FROM}" ABSOLUTE)
  if(from STREQUAL CMAKE_BINARY_DIR)
    message(FATAL_ERROR "LUMO_THIRD_PARTY_FROM names this build folder itself")
  endif()
  if(NOT EXISTS ${from}/LumoThirdParty.cmake)
    message(FATAL_ERROR "LUMO_THIRD_PARTY_FROM: ${from} is no configured build folder of this tree")
  endif()
  include(${from}/LumoThirdParty.cmake)
  if(NOT LUMO_PREBUILT_BUILD_TYPE STREQUAL CMAKE_BUILD_TYPE)
    message(FATAL_ERROR "LUMO_THIRD_PARTY_FROM: ${from} is a ${LUMO_PREBUILT_BUILD_TYPE} build, this one "
      "${CMAKE_BUILD_TYPE} (JUCE's checks must agree between the library and its users)")
  endif()
  foreach(file ${LUMO_PREBUILT_JUCE} ${LUMO_PREBUILT_VST3_SDK} ${LUMO_PREBUILT_TEST_INSTRUMENT})
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "LUMO_THIRD_PARTY_FROM: ${file} is missing: build ${from} first")
    endif()
  endforeach()
  # A reusing build hands on what it reused.
  configure_file(${from}/LumoThirdParty.cmake ${LUMO_THIRD_PARTY_MANIFEST} COPYONLY)
endif()

# lumo_write_third_party_manifest(): called once every target is declared.
function(lumo_write_third_party_manifest)
  if(LUMO_THIRD_PARTY_FROM)
    return()
  endif()
  set(instrument "")
  if(TARGET torvalin_test_instrument_VST3)
    set(instrument "$<TARGET_FILE:torvalin_test_instrument_VST3>")
  endif()
  file(GENERATE OUTPUT ${LUMO_THIRD_PARTY_MANIFEST} CONTENT
"# Third-party libraries this build compiled (see cmake/LumoThirdParty.cmake).
set(LUMO_PREBUILT_BUILD_TYPE \"${CMAKE_BUILD_TYPE}\")
set(LUMO_PREBUILT_JUCE \"$<TARGET_FILE:lumo_juce>\")
set(LUMO_PREBUILT_VST3_SDK \"$<TARGET_FILE:torvalin_vst3_sdk>\")
set(LUMO_PREBUILT_TEST_INSTRUMENT \"${instrument}\")
")
endfunction()
