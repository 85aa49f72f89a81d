# The Debian package's files, laid out as Debian's policy asks of a game.
# CPack runs this script in place of the project's install rules when it
# makes the .deb (CPACK_INSTALL_SCRIPTS); `cmake --install` keeps the usual
# bin/ and share/man/ layout. Under the package's /usr:
#
#   games/sudbinka                      stripped as dh_strip strips
#   share/man/man6/sudbinka.6.gz        gzip -9n, as policy asks
#   share/doc/sudbinka/copyright        machine-readable
#   share/doc/sudbinka/changelog.gz     a native package's changelog
#   share/lintian/overrides/sudbinka    the tags that do not apply, with why
#   share/applications/ID.desktop       the desktop entry, a game in a terminal
#   share/metainfo/ID.metainfo.xml      the AppStream metainfo
#   share/icons/hicolor/*/apps/ID.*     the icons, where the build drew them
#
# CPack stages the package under DESTDIR; the paths come from the CPack
# configuration: CPACK_SUDBINKA_PROGRAM (the built program),
# CPACK_SUDBINKA_SOURCE_DIR, CPACK_SUDBINKA_STRIP, CPACK_SUDBINKA_GZIP, and
# CPACK_SUDBINKA_APP_ID with CPACK_SUDBINKA_DESKTOP_ENTRY,
# CPACK_SUDBINKA_METAINFO and CPACK_SUDBINKA_ICONS (the drawn theme folder,
# or empty).
# Every file and folder gets its mode here, whatever the umask.

set(root $ENV{DESTDIR})
set(usr ${root}${CPACK_PACKAGING_INSTALL_PREFIX})
set(packaging ${CPACK_SUDBINKA_SOURCE_DIR}/packaging)
if(NOT root OR NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "Debian layout: run by CPack only, for a package rooted at /usr")
endif()
if(NOT EXISTS ${CPACK_SUDBINKA_PROGRAM})
  message(FATAL_ERROR "${CPACK_SUDBINKA_PROGRAM} is not built yet: cmake --build first")
endif()

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGV}")
    message(FATAL_ERROR "Debian layout: `${command}` failed (${status})")
  endif()
endfunction()

set(executable OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
               WORLD_READ WORLD_EXECUTE)
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Copies SOURCE to the file PATH in the package, with the given mode.
function(place source path)
  get_filename_component(folder ${path} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${source} ${path})
  file(CHMOD ${path} PERMISSIONS ${ARGN})
endfunction()

place(${CPACK_SUDBINKA_PROGRAM} ${usr}/games/sudbinka ${executable})
run(${CPACK_SUDBINKA_STRIP} --remove-section=.comment --remove-section=.note
    --strip-unneeded ${usr}/games/sudbinka)

place(${CPACK_SUDBINKA_SOURCE_DIR}/man/sudbinka.6 ${usr}/share/man/man6/sudbinka.6 ${readable})
run(${CPACK_SUDBINKA_GZIP} -9nf ${usr}/share/man/man6/sudbinka.6)

set(doc ${usr}/share/doc/sudbinka)
place(${packaging}/copyright ${doc}/copyright ${readable})
place(${packaging}/changelog ${doc}/changelog ${readable})
run(${CPACK_SUDBINKA_GZIP} -9nf ${doc}/changelog)

place(${packaging}/lintian-overrides ${usr}/share/lintian/overrides/sudbinka ${readable})

place(${CPACK_SUDBINKA_DESKTOP_ENTRY}
      ${usr}/share/applications/${CPACK_SUDBINKA_APP_ID}.desktop ${readable})
place(${CPACK_SUDBINKA_METAINFO}
      ${usr}/share/metainfo/${CPACK_SUDBINKA_APP_ID}.metainfo.xml ${readable})
if(CPACK_SUDBINKA_ICONS)
  file(GLOB_RECURSE icons RELATIVE ${CPACK_SUDBINKA_ICONS} ${CPACK_SUDBINKA_ICONS}/*)
  if(NOT icons)
    message(FATAL_ERROR "${CPACK_SUDBINKA_ICONS} has no icons yet: cmake --build first")
  endif()
  foreach(icon IN LISTS icons)
    place(${CPACK_SUDBINKA_ICONS}/${icon} ${usr}/share/icons/hicolor/${icon} ${readable})
  endforeach()
endif()

file(GLOB_RECURSE entries LIST_DIRECTORIES true ${root}/*)
foreach(entry ${root} ${entries})
  if(IS_DIRECTORY ${entry} AND NOT IS_SYMLINK ${entry})
    file(CHMOD ${entry} PERMISSIONS ${executable})
  endif()
endforeach()
