# Shipping Sudbinka like any Unix game: install rules for the program, its
# manual page, and what desktops find it by (a desktop entry, AppStream
# metainfo, icons), a Debian package made with `cpack -G DEB`, and the target
# that redraws the pictures of the screens under docs/.
#
#   cmake --install build --prefix DIR   DIR/bin/sudbinka, DIR/share/man/man6/sudbinka.6,
#                                        DIR/share/applications/, metainfo/, icons/hicolor/
#   cpack -G DEB  (in the build folder)  sudbinka_<version>_<arch>.deb, laid out
#                                        as Debian's games policy asks
#                                        (packaging/debian_layout.cmake)
#   cmake --build build --target screenshots

include(GNUInstallDirs)

if(TARGET sudbinka)
  install(TARGETS sudbinka RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/man/sudbinka.6
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

  # What desktops and software centres find the program by, all named by its
  # AppStream id: the desktop entry (a game started in the user's terminal),
  # the metainfo, and the icon in the hicolor theme.
  set(SUDBINKA_APP_ID org.example.sudbinka)
  set(SUDBINKA_PAGE_URL "" CACHE STRING
      "The address the page is published at: the metainfo's homepage link (none when empty)")
  set(SUDBINKA_SCREENSHOTS_URL "" CACHE STRING
      "The address of a folder serving the pictures of docs/: the metainfo's screenshots (none when empty)")
  set(SUDBINKA_DESKTOP_ENTRY ${PROJECT_SOURCE_DIR}/packaging/${SUDBINKA_APP_ID}.desktop)
  set(SUDBINKA_METAINFO ${CMAKE_BINARY_DIR}/desktop/${SUDBINKA_APP_ID}.metainfo.xml)
  function(sudbinka_write_metainfo)
    set(TEMPLATE ${PROJECT_SOURCE_DIR}/packaging/${SUDBINKA_APP_ID}.metainfo.xml.in)
    set(CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
    set(OUT ${SUDBINKA_METAINFO})
    set(PAGE_URL "${SUDBINKA_PAGE_URL}")
    set(SCREENSHOTS_URL "${SUDBINKA_SCREENSHOTS_URL}")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${CHANGELOG} ${PROJECT_SOURCE_DIR}/packaging/metainfo.cmake)
    include(${PROJECT_SOURCE_DIR}/packaging/metainfo.cmake)
  endfunction()
  sudbinka_write_metainfo()
  install(FILES ${SUDBINKA_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${SUDBINKA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icons are the page's, drawn from its VGA font by the page's own tool,
  # at the hicolor sizes desktops look for: menus (16 to 48), launchers and
  # software centres (64 to 256), and as SVG for any other. The tool runs on
  # Node.js; without it the program builds and installs as ever, and its
  # desktop entry shows the desktop's stand-in icon.
  set(SUDBINKA_ICON_SIZES 16 22 24 32 48 64 128 256)
  set(SUDBINKA_ICONS ${CMAKE_BINARY_DIR}/desktop/hicolor)
  find_program(NODE_PROGRAM NAMES node nodejs)
  if(NODE_PROGRAM)
    set(icon_outputs ${SUDBINKA_ICONS}/scalable/apps/${SUDBINKA_APP_ID}.svg)
    foreach(size IN LISTS SUDBINKA_ICON_SIZES)
      list(APPEND icon_outputs ${SUDBINKA_ICONS}/${size}x${size}/apps/${SUDBINKA_APP_ID}.png)
      install(FILES ${SUDBINKA_ICONS}/${size}x${size}/apps/${SUDBINKA_APP_ID}.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    install(FILES ${SUDBINKA_ICONS}/scalable/apps/${SUDBINKA_APP_ID}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    add_custom_command(
      OUTPUT ${icon_outputs}
      COMMAND ${NODE_PROGRAM} ${PROJECT_SOURCE_DIR}/web/tools/draw_icons.mjs
              ${PROJECT_SOURCE_DIR}/web/font/vga9x16.bin ${SUDBINKA_ICONS}
              --theme ${SUDBINKA_APP_ID} ${SUDBINKA_ICON_SIZES}
      DEPENDS ${PROJECT_SOURCE_DIR}/web/tools/draw_icons.mjs
              ${PROJECT_SOURCE_DIR}/web/font/vga9x16.bin
      VERBATIM)
    add_custom_target(sudbinka_icons ALL DEPENDS ${icon_outputs})
  else()
    set(SUDBINKA_ICONS "")
    message(STATUS "Node.js not found: the icons are left out of the install and the package "
                   "(apt-get install nodejs draws them)")
  endif()

  set(CPACK_PACKAGE_NAME sudbinka)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "Sudbinka developers")
  set(CPACK_PACKAGE_CONTACT "Sudbinka developers <sudbinka@example.org>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "DOS-era fortune-telling toy on an emulated 80x25 PC text screen")
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
      "Type a name, a number and a day, pick a love, school or friendship\n"
      "reading, watch a mock calculation and read an endless stream of\n"
      "prophecies, all on an emulated 80x25 colour PC text screen in the\n"
      "terminal, driven by the keyboard. The texts are Croatian, written\n"
      "without diacritics.")
  set(CPACK_GENERATOR DEB)

  # The package is not the install tree: CPack lays its files out with a
  # script of its own (the program in games/, the manual page and the
  # changelog compressed, the Debian documentation), so the project's install
  # rules keep the layout that users of `cmake --install` expect.
  find_program(SUDBINKA_GZIP gzip REQUIRED)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_INSTALL_CMAKE_PROJECTS "")
  set(CPACK_INSTALL_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian_layout.cmake)
  set(CPACK_SUDBINKA_PROGRAM ${CMAKE_BINARY_DIR}/sudbinka)
  set(CPACK_SUDBINKA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
  set(CPACK_SUDBINKA_STRIP ${CMAKE_STRIP})
  set(CPACK_SUDBINKA_GZIP ${SUDBINKA_GZIP})
  set(CPACK_SUDBINKA_APP_ID ${SUDBINKA_APP_ID})
  set(CPACK_SUDBINKA_DESKTOP_ENTRY ${SUDBINKA_DESKTOP_ENTRY})
  set(CPACK_SUDBINKA_METAINFO ${SUDBINKA_METAINFO})
  set(CPACK_SUDBINKA_ICONS "${SUDBINKA_ICONS}")

  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The ncurses runtime and the C++ runtime come from the libraries the binary
  # really links, as dpkg-shlibdeps reads them. Without that tool the package
  # names what a Debian build of the terminal device needs.
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    message(STATUS "dpkg-shlibdeps not found: the package names its dependencies by hand")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libncursesw6 (>= 6.1), libtinfo6 (>= 6.1), libstdc++6 (>= 11), libgcc-s1, libc6 (>= 2.34)")
  endif()

  include(CPack)
endif()

# The test folder is added after this file, and with it the testing switch,
# so what depends on the tests joins once the top folder is done: the picture
# generator, which draws the real screens through the scripted test device,
# the check that the manual page formats cleanly, and the desktop files'.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR}
               CALL include ${PROJECT_SOURCE_DIR}/tools/screenshots/screenshots.cmake)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL sudbinka_manual_test)
function(sudbinka_manual_test)
  if(BUILD_TESTING)
    include(${PROJECT_SOURCE_DIR}/cmake/test_packages.cmake)
    sudbinka_require_test_package(PACKAGE groff-base FOR "the manual page tests" PROGRAM groff)
    add_test(NAME manual_page
             COMMAND ${PROJECT_SOURCE_DIR}/tools/check_manual.sh
                     ${PROJECT_SOURCE_DIR}/man/sudbinka.6 ${PROJECT_VERSION})
    set_tests_properties(manual_page PROPERTIES LABELS unit)

    # The desktop entry and the metainfo as Debian's validators read them,
    # installed, with the metainfo's links and without.
    if(TARGET sudbinka)
      sudbinka_require_test_package(PACKAGE desktop-file-utils FOR "the desktop file checks"
                                    PROGRAM desktop-file-validate)
      sudbinka_require_test_package(PACKAGE appstream FOR "the desktop file checks"
                                    PROGRAM appstreamcli)
      add_test(NAME desktop_files
               COMMAND ${PROJECT_SOURCE_DIR}/tests/desktop/desktop_files_test.sh ${CMAKE_BINARY_DIR})
      set_tests_properties(desktop_files PROPERTIES LABELS unit)
    endif()
  endif()
endfunction()
