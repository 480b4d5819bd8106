# vorn_program(NAME LIB main.cpp lib-sources...): a program of the suite. Its work is
# a static library (LIB) that the tests run in-process; NAME is the executable,
# installed under its own name with a lower-case link (vornspan -> VORNSPAN), and
# registered in the global property VORN_PROGRAMS, which the packaging and its test
# read: a new program joins them by calling this function.
function(vorn_program name lib main)
  add_library(${lib} STATIC ${ARGN})
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC conkit)
  set_property(GLOBAL APPEND PROPERTY VORN_PROGRAM_LIBS ${lib})
  set_property(GLOBAL APPEND PROPERTY VORN_PROGRAMS ${name})

  add_executable(${name} ${main})
  target_link_libraries(${name} PRIVATE ${lib})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A program whose name is already in small letters needs no link (it would replace
  # the program itself).
  string(TOLOWER ${name} lower)
  if(NOT lower STREQUAL name)
    install(CODE "execute_process(COMMAND \${CMAKE_COMMAND} -E create_symlink ${name}
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${lower}\")")
  endif()
endfunction()
