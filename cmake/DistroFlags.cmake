# The build flags a Debian package is built with (dpkg-buildflags, every hardening feature on:
# stack protector, fortified libc calls, read-only relocations bound at start), and build paths
# mapped to "." so that no binary names the folder it was built in.
#
# The build type keeps the optimisation and debug-info flags. Fortified calls need an optimised
# build, and a sanitizer build goes without them: glibc's checked copies of memcpy and friends
# run past AddressSanitizer's interceptors, so it would see fewer of the accesses it must check.
option(VELLUM_DISTRO_FLAGS "Build with the distribution's hardening flags (dpkg-buildflags)" OFF)
if(NOT VELLUM_DISTRO_FLAGS)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(vellum_dpkg_flags name out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${DPKG_BUILDFLAGS} --get ${name}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-O|^-g$|^-ffile-prefix-map=")
  if(VELLUM_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    list(FILTER flags EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
  endif()
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

vellum_dpkg_flags(CPPFLAGS cppflags)
vellum_dpkg_flags(CXXFLAGS cxxflags)
vellum_dpkg_flags(LDFLAGS ldflags)
# Sources are named on the command line relative to the build folder when it lies inside the
# source tree ("../../common/VLLog.cpp"), else by their full path; either way they become "./...".
file(RELATIVE_PATH source_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/$" "" source_from_build "${source_from_build}")
add_compile_options(${cppflags} ${cxxflags} -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
if(source_from_build MATCHES "^\\.\\.")
  add_compile_options(-ffile-prefix-map=${source_from_build}=.)
endif()
add_link_options(${ldflags})
message(STATUS "Distribution flags: ${cppflags} ${cxxflags} ${ldflags}")
