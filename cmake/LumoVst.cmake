# lumo_add_vst_plugin(<target> OUTPUT_NAME <file name without .so>
#                     SOURCES <...> LIBS <...>)
# Builds a VST 2.4 plug-in as a dlopen-able shared object: no "lib" prefix,
# the entry point compiled in, and only VSTPluginMain and main exported
# (static libraries' symbols stay hidden, so several plug-ins and copies can
# live side by side and unload cleanly). The output name may contain spaces.
get_filename_component(LUMO_VST_DIR "${CMAKE_CURRENT_LIST_DIR}/../platform/vst2" ABSOLUTE)

# lumo_export_only(<target> <output name> <version script>)
# Makes a MODULE target a dlopen-able shared object named "<output name>.so"
# that exports only what the version script lists (everything else hidden,
# static libraries included).
function(lumo_export_only target output_name version_script)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    OUTPUT_NAME "${output_name}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${version_script})
  target_link_options(${target} PRIVATE
    "LINKER:--exclude-libs,ALL"
    "LINKER:--version-script=${version_script}")
  # Clang links its sanitizer runtimes into executables only: an instrumented
  # shared object leaves their symbols to the program that loads it.
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (LUMO_SANITIZE OR LUMO_TSAN)))
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()

function(lumo_add_vst_plugin target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME ${target})
  endif()
  add_library(${target} MODULE ${ARG_SOURCES} ${LUMO_VST_DIR}/VstPluginEntry.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} lumo_platform lumo_warnings)
  lumo_export_only(${target} "${ARG_OUTPUT_NAME}" ${LUMO_VST_DIR}/exports.map)
endfunction()
