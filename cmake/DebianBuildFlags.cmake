# The compiler and linker flags Debian builds its packages with (optimisation
# and hardening), from dpkg-buildflags, which honours DEB_BUILD_MAINT_OPTIONS
# and DEB_CXXFLAGS_APPEND as in a Debian build. For the packages; the
# development and checked builds keep their own flags. Unless
# DEB_BUILD_MAINT_OPTIONS says otherwise, every hardening feature is on
# (hardening=+all): Debian's default leaves out binding at load time
# (-z now), and lintian tells it missing (hardening-no-bindnow).
option(TAVO_DEBIAN_BUILDFLAGS "Compile and link with Debian's flags from dpkg-buildflags (for the package)" OFF)
if(TAVO_DEBIAN_BUILDFLAGS)
  find_program(DPKG_BUILDFLAGS_EXECUTABLE dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS_EXECUTABLE)
    message(FATAL_ERROR "TAVO_DEBIAN_BUILDFLAGS needs dpkg-buildflags: sudo apt-get install dpkg-dev")
  endif()
  if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  else()
    set(maint_options hardening=+all)
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # From the source folder, which its path-mapping flag then names ".".
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${maint_options} ${DPKG_BUILDFLAGS_EXECUTABLE} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(debian_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  add_compile_options(${debian_CPPFLAGS} ${debian_CXXFLAGS})
  add_link_options(${debian_LDFLAGS})
  message(STATUS "Debian's build flags: ${debian_CPPFLAGS};${debian_CXXFLAGS} / ${debian_LDFLAGS}")
endif()
