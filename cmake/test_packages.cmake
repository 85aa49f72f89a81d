# What the tests need from the machine, checked when the tests are
# configured, so that a missing tool stops configure with its name instead of
# skipping tests or failing them later.
#
#   sudbinka_require_test_package(PACKAGE <debian package>... FOR <the tests, plural>
#                                 PROGRAM <name> | PKG_CONFIG <module> | CMAKE_PACKAGE <name>
#                                 | FILE <path>)
#
# Looks for the program, the pkg-config module, the CMake package or, for
# what has none of those (a Python module, a font), a file the package
# installs. When it is missing, configure fails naming the Debian package.
# Configure never installs anything itself: tools/test.sh installs the
# packages its lists name (tests/packages.txt and the others) before it
# configures, and the plain build leaves the tests out altogether.
include_guard(GLOBAL)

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
  message(FATAL_ERROR
          "Missing ${what} (Debian: ${packages}), which ${arg_FOR} use. "
          "tools/test.sh installs every package the tests need and then runs them; "
          "or install it as root with\n"
          "    apt-get install -y ${packages}\n"
          "and configure again. Without -DBUILD_TESTING=ON the program builds without its tests.")
endfunction()
