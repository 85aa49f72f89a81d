# Orca, the screen reader, through the whole program: in xfce4-terminal with
# --screen-reader, and on the page in Firefox ESR and chromium, one ctest
# test each, labelled `screen_reader`. screen_reader_test.py starts Orca on
# an X server, a D-Bus session and a speech output of its own and checks
# what Orca says at each key (its debug log); packages.txt beside this file
# lists what it uses.
set(screen_reader_for "the screen-reader tests")
sudbinka_require_test_package(PACKAGE orca FOR "${screen_reader_for}" PROGRAM orca)
sudbinka_require_test_package(PACKAGE at-spi2-core FOR "${screen_reader_for}"
                              FILE /usr/libexec/at-spi-bus-launcher)
sudbinka_require_test_package(PACKAGE speech-dispatcher FOR "${screen_reader_for}"
                              FILE /usr/lib/speech-dispatcher-modules/sd_dummy)
sudbinka_require_test_package(PACKAGE dbus-daemon FOR "${screen_reader_for}" PROGRAM dbus-daemon)
sudbinka_require_test_package(PACKAGE dbus-bin FOR "${screen_reader_for}" PROGRAM dbus-send)
sudbinka_require_test_package(PACKAGE xdotool FOR "${screen_reader_for}" PROGRAM xdotool)
sudbinka_require_test_package(PACKAGE xvfb FOR "${screen_reader_for}" PROGRAM Xvfb)

# Debian's own interpreter: Orca's AT-SPI library is its package.
set(screen_reader_test /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/screen_reader_test.py)
add_test(NAME screen_reader.terminal COMMAND ${screen_reader_test} terminal $<TARGET_FILE:sudbinka>)
set_tests_properties(screen_reader.terminal PROPERTIES LABELS screen_reader TIMEOUT 600)
# The page the browser tests build (web/CMakeLists.txt); beside the browser
# tests, which time the page, neither runs: they share their lock.
foreach(engine firefox chromium)
  add_test(NAME screen_reader.page.${engine}
           COMMAND ${screen_reader_test} page ${engine} ${CMAKE_BINARY_DIR}/page/site)
  set_tests_properties(screen_reader.page.${engine} PROPERTIES LABELS screen_reader TIMEOUT 600
                       FIXTURES_REQUIRED web_page RESOURCE_LOCK browser)
endforeach()
