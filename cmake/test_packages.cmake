# What the tests need from the machine, installed when it is missing, so
# that the README's one test command runs every test on a fresh Debian
# machine and none is skipped for want of a tool.
#
#   sudbinka_require_test_package(PACKAGE <debian package>... FOR <the tests, plural>
#                                 PROGRAM <name> | PKG_CONFIG <module> | CMAKE_PACKAGE <name>
#                                 | FILE <path>)
#
# Looks for the program, the pkg-config module, the CMake package or, for
# what has none of those (a Python module, a font), a file the package
# installs. When it
# is missing and configure runs as root on a machine with apt-get, installs
# the packages with `apt-get install -y` (after `apt-get update` when the
# install fails, as it does before the package lists are fetched) and looks
# again. When it is still missing, configure fails with the command that
# installs it. SUDBINKA_INSTALL_TEST_PACKAGES=OFF keeps configure from
# installing anything; -DBUILD_TESTING=OFF builds the program alone.
include_guard(GLOBAL)

option(SUDBINKA_INSTALL_TEST_PACKAGES
       "Install the Debian packages the tests need when they are missing (as root, with apt-get)"
       ON)

function(_sudbinka_test_package_present result)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM;PKG_CONFIG;CMAKE_PACKAGE;FILE" "")
  set(present FALSE)
  if(arg_PROGRAM)
    find_program(program ${arg_PROGRAM} NO_CACHE)
    if(program)
      set(present TRUE)
    endif()
  elseif(arg_PKG_CONFIG)
    find_program(pkg_config pkg-config NO_CACHE)
    if(pkg_config)
      execute_process(COMMAND ${pkg_config} --exists ${arg_PKG_CONFIG} RESULT_VARIABLE status)
      if(status EQUAL 0)
        set(present TRUE)
      endif()
    endif()
  elseif(arg_CMAKE_PACKAGE)
    find_package(${arg_CMAKE_PACKAGE} QUIET)
    if(${arg_CMAKE_PACKAGE}_FOUND)
      set(present TRUE)
    endif()
  elseif(arg_FILE)
    if(EXISTS ${arg_FILE})
      set(present TRUE)
    endif()
  else()
    message(FATAL_ERROR "sudbinka_require_test_package: PROGRAM, PKG_CONFIG, CMAKE_PACKAGE or FILE")
  endif()
  set(${result} ${present} PARENT_SCOPE)
endfunction()

# Why this configure cannot install packages itself, or nothing when it can.
function(_sudbinka_cannot_install result)
  set(reason "")
  find_program(apt_get apt-get NO_CACHE)
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  if(NOT SUDBINKA_INSTALL_TEST_PACKAGES)
    set(reason "SUDBINKA_INSTALL_TEST_PACKAGES is OFF")
  elseif(NOT apt_get)
    set(reason "there is no apt-get here")
  elseif(NOT uid STREQUAL "0")
    set(reason "configure is not running as root")
  endif()
  set(${result} "${reason}" PARENT_SCOPE)
endfunction()

function(_sudbinka_apt_get result)
  set(apt_get ${CMAKE_COMMAND} -E env DEBIAN_FRONTEND=noninteractive
              apt-get -q -o DPkg::Lock::Timeout=300)
  execute_process(COMMAND ${apt_get} ${ARGN} RESULT_VARIABLE status)
  if(status EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(sudbinka_require_test_package)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "FOR;PROGRAM;PKG_CONFIG;CMAKE_PACKAGE;FILE" "PACKAGE")
  set(look)
  set(what "")
  foreach(kind PROGRAM PKG_CONFIG CMAKE_PACKAGE FILE)
    if(arg_${kind})
      list(APPEND look ${kind} ${arg_${kind}})
    endif()
  endforeach()
  if(arg_PROGRAM)
    set(what "the program ${arg_PROGRAM}")
  elseif(arg_PKG_CONFIG)
    set(what "the pkg-config module ${arg_PKG_CONFIG}")
  elseif(arg_CMAKE_PACKAGE)
    set(what "the CMake package ${arg_CMAKE_PACKAGE}")
  elseif(arg_FILE)
    set(what "the file ${arg_FILE}")
  endif()
  _sudbinka_test_package_present(present ${look})
  if(present)
    return()
  endif()

  list(JOIN arg_PACKAGE " " packages)
  set(command "apt-get install -y ${packages}")
  _sudbinka_cannot_install(reason)
  if(reason STREQUAL "")
    message(STATUS "Installing ${packages} for ${arg_FOR}: ${command}")
    _sudbinka_apt_get(installed install -y ${arg_PACKAGE})
    get_property(updated GLOBAL PROPERTY sudbinka_apt_lists_updated)
    if(NOT installed AND NOT updated)
      message(STATUS "${command} failed; fetching the package lists first: apt-get update")
      set_property(GLOBAL PROPERTY sudbinka_apt_lists_updated TRUE)
      _sudbinka_apt_get(fetched update)
      if(fetched)
        _sudbinka_apt_get(installed install -y ${arg_PACKAGE})
      endif()
    endif()
    if(installed)
      _sudbinka_test_package_present(present ${look})
      if(present)
        return()
      endif()
      set(reason "${command} ran, but ${what} is still not found")
    else()
      set(reason "${command} failed")
    endif()
  endif()
  message(FATAL_ERROR
          "Missing ${what} (Debian: ${packages}), which ${arg_FOR} use. "
          "Configure cannot install it: ${reason}. Install it as root with\n"
          "    ${command}\n"
          "and configure again, or configure with -DBUILD_TESTING=OFF to build the program "
          "without its tests.")
endfunction()
