# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE). A
# Debian package is made complete or not at all: without dpkg-shlibdeps CPack
# would write a package with no Depends, which installs cleanly and then
# cannot start.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(missing)
  # On PATH, where it finds dpkg, which it runs in turn.
  find_program(TAVO_DPKG_SHLIBDEPS dpkg-shlibdeps NO_DEFAULT_PATH PATHS ENV PATH)
  if(NOT TAVO_DPKG_SHLIBDEPS)
    list(APPEND missing "dpkg-shlibdeps, which turns the libraries the programs link into the package's Depends:\n"
                        "    sudo apt-get install dpkg-dev\n")
  endif()
  if(NOT CPACK_TAVO_MAN_PAGES)
    list(APPEND missing "the manual pages: help2man was not found when this build folder was configured:\n"
                        "    sudo apt-get install help2man, then configure the build folder again\n")
  endif()
  if(NOT CPACK_TAVO_DEBIAN_BUILDFLAGS)
    list(APPEND missing "Debian's hardening flags: configure the build folder with -DTAVO_DEBIAN_BUILDFLAGS=ON\n")
  endif()
  if(missing)
    list(JOIN missing "" why)
    message(FATAL_ERROR "No Debian package made. It needs\n${why}(README.md, The Debian package)")
  endif()
endif()
