# Writes the AppStream metainfo from its template: the release is the
# changelog's latest entry (its version, its date, its items as the release
# notes), and the links are the build's settings, each left out when empty.
# Included by the build, or run as a script:
#
#   cmake -DTEMPLATE=packaging/org.example.sudbinka.metainfo.xml.in
#         -DCHANGELOG=packaging/changelog -DOUT=FILE
#         [-DPAGE_URL=https://...] [-DSCREENSHOTS_URL=https://...]
#         -P packaging/metainfo.cmake
#
# PAGE_URL is the address the page is published at; SCREENSHOTS_URL the
# address of a folder that serves the pictures of docs/ (intro.svg, ...).

cmake_policy(VERSION 3.25)
foreach(required TEMPLATE CHANGELOG OUT)
  if(NOT ${required})
    message(FATAL_ERROR "metainfo: ${required} is not set")
  endif()
endforeach()

function(sudbinka_xml_escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The changelog's latest entry: its first line names the version, its
# trailer line the date, and between them its items, "  * " each, the
# following lines of an item indented by four.
file(STRINGS ${CHANGELOG} changelog_lines)
set(release_version "")
set(release_date "")
set(items "")
set(item "")
foreach(line IN LISTS changelog_lines)
  if(NOT release_version)
    if(NOT line MATCHES "^sudbinka \\(([^)]+)\\) ")
      message(FATAL_ERROR "metainfo: ${CHANGELOG} does not start with a sudbinka entry")
    endif()
    set(release_version ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  \\* (.*)$")
    if(item)
      list(APPEND items "${item}")
    endif()
    set(item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^    +(.*)$" AND item)
    string(APPEND item " ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    if(month LESS 0)
      message(FATAL_ERROR "metainfo: no month ${CMAKE_MATCH_2} in ${CHANGELOG}")
    endif()
    math(EXPR month "${month} + 1")
    math(EXPR day "${CMAKE_MATCH_1}")
    string(LENGTH "${month}" digits)
    if(digits EQUAL 1)
      set(month "0${month}")
    endif()
    string(LENGTH "${day}" digits)
    if(digits EQUAL 1)
      set(day "0${day}")
    endif()
    set(release_date "${CMAKE_MATCH_3}-${month}-${day}")
    break()
  endif()
endforeach()
if(item)
  list(APPEND items "${item}")
endif()
if(NOT release_date OR NOT items)
  message(FATAL_ERROR "metainfo: the latest entry of ${CHANGELOG} has no items or no "
                      "trailer line with its date")
endif()

set(SUDBINKA_RELEASE_VERSION ${release_version})
set(SUDBINKA_RELEASE_DATE ${release_date})
set(SUDBINKA_RELEASE_NOTES "")
foreach(item IN LISTS items)
  sudbinka_xml_escape("${item}" item)
  string(APPEND SUDBINKA_RELEASE_NOTES "          <li>${item}</li>\n")
endforeach()

set(SUDBINKA_METAINFO_LINKS "")
if(PAGE_URL)
  sudbinka_xml_escape("${PAGE_URL}" url)
  string(APPEND SUDBINKA_METAINFO_LINKS "  <url type=\"homepage\">${url}</url>\n")
endif()
if(SCREENSHOTS_URL)
  string(REGEX REPLACE "/+$" "" base "${SCREENSHOTS_URL}")
  sudbinka_xml_escape("${base}" base)
  # The pictures docs/screens.md shows, the reading first: what the program
  # is for.
  set(screenshots
      "reading|A love reading: the result frame and the stream of prophecies|Gatanje o ljubavi: okvir s rezultatom i niz proročanstava"
      "intro|The intro, waiting for any key|Uvodni zaslon čeka bilo koju tipku"
      "main-menu|The main menu|Glavni izbornik"
      "details|The details form and the reading-type menu|Obrazac s podacima i izbornik vrste gatanja")
  string(APPEND SUDBINKA_METAINFO_LINKS "  <screenshots>\n")
  set(type " type=\"default\"")
  foreach(shot IN LISTS screenshots)
    string(REPLACE "|" ";" shot "${shot}")
    list(GET shot 0 picture)
    list(GET shot 1 caption)
    list(GET shot 2 caption_hr)
    string(APPEND SUDBINKA_METAINFO_LINKS
           "    <screenshot${type}>\n"
           "      <caption>${caption}</caption>\n"
           "      <caption xml:lang=\"hr\">${caption_hr}</caption>\n"
           "      <image>${base}/${picture}.svg</image>\n"
           "    </screenshot>\n")
    set(type "")
  endforeach()
  string(APPEND SUDBINKA_METAINFO_LINKS "  </screenshots>\n")
endif()

configure_file(${TEMPLATE} ${OUT} @ONLY)
