# The program in real terminal emulators on a virtual X server (foot on a
# headless Wayland compositor), each in a dark and a light profile: one
# ctest test each, labelled `emulators`. emulator_test.py runs and checks
# them against the screens sudbinka_expected_screens draws on the scripted
# test device; the screenshots of failed checks land in
# build/emulators/EMULATOR-PROFILE/. One more starts the packaged program
# from its desktop entry in xterm (build/emulators/desktop-entry/).
# packages.txt beside this file lists every Debian package they use.

# The X server, the emulators, the Python X library and the font are
# checked here (tools/test.sh installs them from packages.txt); should one go
# missing after configure, the test itself fails naming its package. One check
# an emulator.
set(emulators_for "the emulator tests")
sudbinka_require_test_package(PACKAGE xvfb FOR "${emulators_for}" PROGRAM Xvfb)
sudbinka_require_test_package(PACKAGE xterm FOR "${emulators_for}" PROGRAM xterm)
sudbinka_require_test_package(PACKAGE rxvt-unicode FOR "${emulators_for}" PROGRAM urxvt)
sudbinka_require_test_package(PACKAGE stterm FOR "${emulators_for}" PROGRAM st)
sudbinka_require_test_package(PACKAGE xfce4-terminal FOR "${emulators_for}"
                              PROGRAM xfce4-terminal)
sudbinka_require_test_package(PACKAGE konsole FOR "${emulators_for}" PROGRAM konsole)
sudbinka_require_test_package(PACKAGE kitty FOR "${emulators_for}" PROGRAM kitty)
sudbinka_require_test_package(PACKAGE alacritty FOR "${emulators_for}" PROGRAM alacritty)
sudbinka_require_test_package(PACKAGE mlterm FOR "${emulators_for}" PROGRAM mlterm)
sudbinka_require_test_package(PACKAGE foot FOR "${emulators_for}" PROGRAM foot)
# foot draws only on Wayland: sway's headless backend, grim reading its
# output back, wtype typing at it.
sudbinka_require_test_package(PACKAGE sway FOR "${emulators_for}" PROGRAM sway)
sudbinka_require_test_package(PACKAGE grim FOR "${emulators_for}" PROGRAM grim)
sudbinka_require_test_package(PACKAGE wtype FOR "${emulators_for}" PROGRAM wtype)
# kitty and alacritty draw with OpenGL: Mesa's software renderer.
sudbinka_require_test_package(PACKAGE libgl1-mesa-dri FOR "${emulators_for}"
                              FILE /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri/swrast_dri.so)
sudbinka_require_test_package(PACKAGE fontconfig FOR "${emulators_for}" PROGRAM fc-list)
sudbinka_require_test_package(PACKAGE python3-xlib FOR "${emulators_for}"
                              FILE /usr/lib/python3/dist-packages/Xlib/__init__.py)
sudbinka_require_test_package(PACKAGE fonts-pc FOR "${emulators_for}"
                              FILE /usr/share/fonts/pc/Px_IBM_VGA8.ttf)
# GLib's launcher starts the packaged desktop entry as a desktop would.
sudbinka_require_test_package(PACKAGE libglib2.0-bin FOR "${emulators_for}" PROGRAM gio)

add_executable(sudbinka_expected_screens ${CMAKE_CURRENT_LIST_DIR}/expected_screens.cpp)
target_link_libraries(sudbinka_expected_screens PRIVATE sudbinka_test_support)

# Debian's own interpreter, since the X library comes as its package
# python3-xlib; the first python3 on the PATH may be another one.
set(emulator_python /usr/bin/python3)
set(emulator_python_check
    "test -x ${emulator_python} && exec ${emulator_python} \"$@\" || echo 'FAIL: ${emulator_python} is missing, install it with: apt-get install -y python3 python3-xlib' && exit 1")

foreach(emulator xterm urxvt st xfce4-terminal konsole kitty alacritty mlterm foot)
  foreach(profile dark light)
    set(name emulators.${emulator}.${profile})
    add_test(NAME ${name}
      COMMAND sh -c ${emulator_python_check} sh
        ${CMAKE_CURRENT_LIST_DIR}/emulator_test.py
        --emulator ${emulator} --profile ${profile}
        --program $<TARGET_FILE:sudbinka>
        --expected-screens $<TARGET_FILE:sudbinka_expected_screens>
        --output ${CMAKE_BINARY_DIR}/emulators/${emulator}-${profile})
    set_tests_properties(${name} PROPERTIES LABELS emulators TIMEOUT 300)
  endforeach()
endforeach()

# The package freshly installed, found in the Games menu with its icon, and
# its desktop entry started as a desktop starts it, in xterm, up to the
# intro (desktop_entry_test.py). It makes its own package with cpack.
add_test(NAME emulators.xterm.desktop-entry
  COMMAND sh -c ${emulator_python_check} sh
    ${CMAKE_CURRENT_LIST_DIR}/desktop_entry_test.py
    --package-config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    --expected-screens $<TARGET_FILE:sudbinka_expected_screens>
    --output ${CMAKE_BINARY_DIR}/emulators/desktop-entry)
set_tests_properties(emulators.xterm.desktop-entry PROPERTIES LABELS emulators TIMEOUT 300)
