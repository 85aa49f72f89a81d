# The terminal device over ncursesw, and the program itself: build/sudbinka.
#
# sudbinka_terminal_logic holds what the device decides without a terminal
# (key decoding, colours, glyphs, output speed), so unit tests need no
# terminal; sudbinka_terminal is the device proper and the only code that
# talks to curses.

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(NCURSESW IMPORTED_TARGET ncursesw)
endif()
if(NCURSESW_FOUND)
  set(sudbinka_curses PkgConfig::NCURSESW)
else()
  find_library(NCURSESW_LIBRARY NAMES ncursesw)
  find_library(TINFO_LIBRARY NAMES tinfow tinfo)
  if(NOT NCURSESW_LIBRARY)
    message(FATAL_ERROR "ncursesw not found: install its development files (libncurses-dev)")
  endif()
  set(sudbinka_curses ${NCURSESW_LIBRARY})
  if(TINFO_LIBRARY)
    list(APPEND sudbinka_curses ${TINFO_LIBRARY})
  endif()
endif()

add_library(sudbinka_terminal_logic STATIC
  ${PROJECT_SOURCE_DIR}/src/console/key_decoder.cpp
  ${PROJECT_SOURCE_DIR}/src/console/palette.cpp
  ${PROJECT_SOURCE_DIR}/src/console/terminal_glyphs.cpp
)
target_link_libraries(sudbinka_terminal_logic PUBLIC sudbinka_console)

add_library(sudbinka_terminal STATIC
  ${PROJECT_SOURCE_DIR}/src/console/terminal_check.cpp
  ${PROJECT_SOURCE_DIR}/src/console/terminal_device.cpp
  ${PROJECT_SOURCE_DIR}/src/console/terminal_signals.cpp
)
target_compile_definitions(sudbinka_terminal PRIVATE _XOPEN_SOURCE_EXTENDED)
target_link_libraries(sudbinka_terminal PUBLIC sudbinka_terminal_logic PRIVATE ${sudbinka_curses})

add_executable(sudbinka ${PROJECT_SOURCE_DIR}/src/main.cpp)
target_link_libraries(sudbinka PRIVATE sudbinka_core sudbinka_terminal)
set_target_properties(sudbinka PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
