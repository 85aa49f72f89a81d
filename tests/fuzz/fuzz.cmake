# libFuzzer targets, built only with -DSUDBINKA_FUZZ=ON and clang:
#   sudbinka_fuzz_key_decoder  the key decoder over arbitrary terminal bytes
#   sudbinka_fuzz_console      the screen model over arbitrary console operations
#   sudbinka_fuzz_program      the whole program over arbitrary keys
# Each is built with AddressSanitizer and UndefinedBehaviorSanitizer, and
# ctest replays its seed corpus (tests/fuzz/corpus/<target>/, which also keeps
# every input that once found a fault) without fuzzing. tests/sanitize/run.sh
# fuzzes each for a bounded time.

option(SUDBINKA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(NOT SUDBINKA_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "SUDBINKA_FUZZ needs clang (libFuzzer); configure with "
                      "-DCMAKE_CXX_COMPILER=clang++")
endif()

set(sudbinka_fuzz_flags -fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)

# The program's own code once more, instrumented for coverage, everything but
# the terminal device proper (curses has nothing to fuzz here).
set(sudbinka_fuzz_sources ${PROJECT_SOURCE_DIR}/tests/support/scripted_device.cpp)
set(sudbinka_fuzz_includes ${PROJECT_SOURCE_DIR}/tests/support)
foreach(layer sudbinka_pc sudbinka_console sudbinka_state sudbinka_screens sudbinka_readings
              sudbinka_info sudbinka_core sudbinka_terminal_logic)
  get_target_property(layer_dir ${layer} SOURCE_DIR)
  list(APPEND sudbinka_fuzz_includes ${layer_dir}/include)
  get_target_property(layer_type ${layer} TYPE)
  if(layer_type STREQUAL "INTERFACE_LIBRARY")
    continue()
  endif()
  get_target_property(layer_sources ${layer} SOURCES)
  foreach(source ${layer_sources})
    if(NOT IS_ABSOLUTE ${source})
      set(source ${layer_dir}/${source})
    endif()
    list(APPEND sudbinka_fuzz_sources ${source})
  endforeach()
endforeach()
add_library(sudbinka_fuzz_code OBJECT ${sudbinka_fuzz_sources})
target_include_directories(sudbinka_fuzz_code PUBLIC ${sudbinka_fuzz_includes})
target_compile_options(sudbinka_fuzz_code PUBLIC ${sudbinka_fuzz_flags}
                                          PRIVATE -fsanitize=fuzzer-no-link)

# The harnesses themselves are left without coverage: their checks compare
# whole screens after every operation, and tracing those comparisons would
# only slow the fuzzing down.
foreach(target key_decoder console program)
  add_executable(sudbinka_fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp)
  target_link_libraries(sudbinka_fuzz_${target} PRIVATE sudbinka_fuzz_code)
  target_link_options(sudbinka_fuzz_${target} PRIVATE -fsanitize=fuzzer ${sudbinka_fuzz_flags})
  add_test(NAME fuzz.${target}.corpus
           COMMAND sudbinka_fuzz_${target} -runs=0 ${CMAKE_CURRENT_LIST_DIR}/corpus/${target})
  set_tests_properties(fuzz.${target}.corpus PROPERTIES LABELS fuzz TIMEOUT 120)
endforeach()
