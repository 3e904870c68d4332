# vellum_add_gtest(<name> SOURCES <files...> LIBS <libs...> [LABELS <labels...>])
# Builds one GoogleTest program into build/tests and registers each of its cases with CTest.
# Tests see the build tree's application folder as the bundle (VELLUM_BUNDLE); a test that writes
# into a bundle or the user's configuration makes its own temporary ones (tests/support).
function(vellum_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vellum_testsupport GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES
      ENVIRONMENT "VELLUM_BUNDLE=${VELLUM_APP_DIR};VELLUM_SOURCE_DIR=${CMAKE_SOURCE_DIR};VELLUM_BINARY_DIR=${CMAKE_BINARY_DIR};LANGUAGE=en"
      LABELS "${T_LABELS}")
endfunction()
