# vellum_add_gtest(<name> SOURCES <files...> LIBS <libs...> [LABELS <labels...>])
# Builds one GoogleTest program into build/tests and registers each of its cases with CTest.
# Tests see the build tree's application folder as the bundle (VELLUM_BUNDLE) and know the source
# and build folders (VELLUM_SOURCE_DIR, VELLUM_BINARY_DIR), set by tests/support/TestEnvironment.cpp;
# a test that writes into a bundle or the user's configuration makes its own temporary ones.
# Every program is labelled with the part it tests, the name of its folder (tests/unit/pdf: "pdf"),
# so that `ctest -L <part>` runs all of that part's tests; LABELS adds others ("integration", ...).
function(vellum_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  vellum_test_labels(labels ${T_LABELS})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
  target_compile_definitions(${name} PRIVATE
    VELLUM_TEST_APP_DIR="${VELLUM_APP_DIR}"
    VELLUM_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELLUM_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${T_LIBS} vellum_testsupport GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Handed through gtest_discover_tests a list of labels keeps only its first one, the part: the
  # others go on the discovered cases once CTest has read the list of their names.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS "${labels}")
  set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${label_script}"
    "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
endfunction()

# The part a test folder tests (its name) followed by the given labels, each once.
function(vellum_test_labels out)
  get_filename_component(part "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  set(labels ${part} ${ARGN})
  list(REMOVE_DUPLICATES labels)
  set(${out} "${labels}" PARENT_SCOPE)
endfunction()
