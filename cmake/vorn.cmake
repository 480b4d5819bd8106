# vorn_program(NAME LIB main.cpp lib-sources...): a program of the suite. Its work is
# a static library (LIB) that the tests run in-process; NAME is the executable,
# installed under its own name with a lower-case link (vornspan -> VORNSPAN).
function(vorn_program name lib main)
  add_library(${lib} STATIC ${ARGN})
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC conkit)
  set_property(GLOBAL APPEND PROPERTY VORN_PROGRAM_LIBS ${lib})

  add_executable(${name} ${main})
  target_link_libraries(${name} PRIVATE ${lib})
  install(TARGETS ${name} RUNTIME DESTINATION bin)
  string(TOLOWER ${name} lower)
  install(CODE "execute_process(COMMAND \${CMAKE_COMMAND} -E create_symlink ${name}
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${lower}\")")
endfunction()
