# One GoogleTest executable per subsystem, registered with CTest and labelled.
find_package(GTest REQUIRED)
include(GoogleTest)

# lumo_add_test_suite(<name> LABEL <label> SOURCES <...> LIBS <...>)
# One label per suite (discovered tests take no list of labels). Suites
# labelled "threads" hold the tests whose threads meet; they are also
# gathered into the target lumo_thread_tests, which the thread-sanitizer
# build builds alone.
function(lumo_add_test_suite name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lumo_warnings GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 600
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(ARG_LABEL STREQUAL "threads")
    set_property(GLOBAL APPEND PROPERTY LUMO_THREAD_TEST_TARGETS ${name})
  endif()
endfunction()
