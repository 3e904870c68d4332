# vellum_add_qttest(<name> SOURCES <files...> LIBS <libs...> [LABELS <labels...>])
# Builds one Qt Test program into build/tests and registers it with CTest, labelled "gui" and with
# the part it tests, the name of its folder (tests/gui/window: "window"). It runs headless on the
# offscreen platform with the test environment of vellum_add_gtest (VELLUM_BUNDLE, ...); leaks
# that LeakSanitizer finds inside Qt's own libraries are suppressed (tests/gui/lsan-system.supp).
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

function(vellum_add_qttest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  vellum_test_labels(labels gui ${T_LABELS})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
  target_compile_definitions(${name} PRIVATE
    VELLUM_TEST_APP_DIR="${VELLUM_APP_DIR}"
    VELLUM_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELLUM_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} vellum_testsupport Qt6::Test Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/gui/lsan-system.supp")
endfunction()
