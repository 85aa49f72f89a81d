# Tests of the terminal device. Its decisions (keys, colours, glyphs, output
# speed) are unit tests in sudbinka_tests; the device itself is tested in a
# real terminal: every script in scenarios/ is one ctest test that runs the
# built program in a detached tmux session (see lib.sh).
sudbinka_require_test_package(PACKAGE tmux FOR "the real-terminal tests" PROGRAM tmux)


# A job-control shell in miniature, for the scenario that stops the program.
add_executable(sudbinka_job_shell ${CMAKE_CURRENT_LIST_DIR}/job_shell.cpp)
# A slow link (300 ms each way, the terminal's answers split) between the
# terminal and the program.
add_executable(sudbinka_slow_link ${CMAKE_CURRENT_LIST_DIR}/slow_link.cpp)
target_link_libraries(sudbinka_slow_link PRIVATE util)  # forkpty

file(GLOB terminal_scenarios CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/scenarios/*.sh)
foreach(scenario ${terminal_scenarios})
  get_filename_component(name ${scenario} NAME_WE)
  add_test(NAME terminal.${name} COMMAND bash ${scenario})
  set_tests_properties(terminal.${name} PROPERTIES
    ENVIRONMENT "SUDBINKA=$<TARGET_FILE:sudbinka>;SUDBINKA_JOB_SHELL=$<TARGET_FILE:sudbinka_job_shell>"
    LABELS terminal
    TIMEOUT 180)
endforeach()

# The scenarios again with the program behind the slow link (see lib.sh), all
# but those that send the program a signal or hang its terminal up (the
# relay would take the signal in its place) and those whose program never
# takes the terminal (a bad option, no terminal, an unknown TERM).
set(slow_link_scenarios ${terminal_scenarios})
list(FILTER slow_link_scenarios EXCLUDE REGEX
     "/(crash|hangup|sigterm|stop_continue|command_line|not_a_terminal|unknown_term)\\.sh$")
foreach(scenario ${slow_link_scenarios})
  get_filename_component(name ${scenario} NAME_WE)
  add_test(NAME terminal.slow_link.${name} COMMAND bash ${scenario})
  set_tests_properties(terminal.slow_link.${name} PROPERTIES
    ENVIRONMENT "SUDBINKA=$<TARGET_FILE:sudbinka>;SUDBINKA_JOB_SHELL=$<TARGET_FILE:sudbinka_job_shell>;SUDBINKA_SLOW_LINK=$<TARGET_FILE:sudbinka_slow_link>"
    LABELS terminal
    TIMEOUT 180)
endforeach()
