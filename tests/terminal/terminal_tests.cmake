# Tests of the terminal device. Its decisions (keys, colours, glyphs, output
# speed) are unit tests in sudbinka_tests; the device itself is tested in a
# real terminal: every script in scenarios/ is one ctest test that runs the
# built program in a detached tmux session (see lib.sh).
sudbinka_require_test_package(PACKAGE tmux FOR "the real-terminal tests" PROGRAM tmux)


# A job-control shell in miniature, for the scenario that stops the program.
add_executable(sudbinka_job_shell ${CMAKE_CURRENT_LIST_DIR}/job_shell.cpp)

file(GLOB terminal_scenarios CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/scenarios/*.sh)
foreach(scenario ${terminal_scenarios})
  get_filename_component(name ${scenario} NAME_WE)
  add_test(NAME terminal.${name} COMMAND bash ${scenario})
  set_tests_properties(terminal.${name} PROPERTIES
    ENVIRONMENT "SUDBINKA=$<TARGET_FILE:sudbinka>;SUDBINKA_JOB_SHELL=$<TARGET_FILE:sudbinka_job_shell>"
    LABELS terminal
    TIMEOUT 180)
endforeach()
