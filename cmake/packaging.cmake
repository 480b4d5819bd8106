# What `cmake --install` puts beside the programs, and the Debian package that CPack
# makes of it (`make package`, or `cpack` in a build folder).
#
# Man pages: every man/*.1 goes to section 1. They are named in small letters
# (vornspan.1), the names people type: `man vornspan` finds the page, and man-db,
# which ignores case by default, finds it for `man VORNSPAN` too. A page that holds
# the line
#   .\" @platform@
# gets there the sections that all programs share (man/platform.man: the DOS
# platform on Linux, exit status, environment), so that they are written once; and
# @VERSION@ becomes the suite's version. The pages are put together in the build
# folder at configure time, and again when any of them changes.

# Writes text to path, leaving the file alone when it already holds it (so that
# nothing that depends on it is redone).
function(vorn_write_if_changed path text)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()

file(GLOB VORN_MAN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
set(vorn_platform_man ${CMAKE_SOURCE_DIR}/man/platform.man)
file(READ ${vorn_platform_man} vorn_platform_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${vorn_platform_man} ${VORN_MAN_SOURCES} ${CMAKE_SOURCE_DIR}/README.md)
set(VORN_MAN_PAGES)
foreach(source ${VORN_MAN_SOURCES})
  get_filename_component(page ${source} NAME)
  file(READ ${source} text)
  string(REPLACE ".\\\" @platform@\n" "${vorn_platform_text}" text "${text}")
  string(REPLACE "@VERSION@" "${PROJECT_VERSION}" text "${text}")
  vorn_write_if_changed(${CMAKE_BINARY_DIR}/man/${page} "${text}")
  list(APPEND VORN_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page})
endforeach()
install(FILES ${VORN_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The README's account of DOS on Linux (its section "DOS on Linux") as a document of
# its own, taken from the README so that there is one text.
file(READ ${CMAKE_SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "## DOS on Linux" from)
if(from EQUAL -1)
  message(FATAL_ERROR "README.md has no section \"DOS on Linux\"")
endif()
string(SUBSTRING "${readme}" ${from} -1 mapping)
string(FIND "${mapping}" "\n## " to)
string(SUBSTRING "${mapping}" 0 ${to} mapping)
string(REPLACE "## DOS on Linux" "# VORN text tools: DOS on Linux" mapping "${mapping}")
vorn_write_if_changed(${CMAKE_BINARY_DIR}/doc/dos-on-linux.md "${mapping}\n")
install(FILES ${CMAKE_BINARY_DIR}/doc/dos-on-linux.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: everything above under /usr. Its dependencies are those of
# the programs' shared libraries, as dpkg-shlibdeps (Debian package dpkg-dev) finds
# them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VENDOR "VORN text tools")
set(CPACK_PACKAGE_CONTACT "${VORN_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "DOS-style console tools for code page 437 text files")
set(CPACK_PACKAGE_DESCRIPTION
    "Six interactive utilities for DOS text files in an 80 by 25 text screen:
VORNTYPE prints a file, VORNSWAP translates the Scandinavian letters between
8-bit and 7-bit codes, VORNCROP crops columns, VORNSEG cuts a file into
numbered pieces, VORNLEAF splits it at its page markers, VORNSPAN reports the
rows and width of each page.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the libraries that dpkg-shlibdeps finds: the font vornrender draws with
# (found through fontconfig at run time, so no library names it).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
