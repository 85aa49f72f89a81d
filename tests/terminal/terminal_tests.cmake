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

# The program in a pseudo-terminal the test holds itself: a terminal that
# stops reading, crash signals with another system's codes (Linux's /proc and
# ptrace).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_executable(sudbinka_held_terminal ${CMAKE_CURRENT_LIST_DIR}/held_terminal.cpp)
  target_link_libraries(sudbinka_held_terminal PRIVATE util)
  foreach(held stalled sent_crashes)
    add_test(NAME terminal.${held} COMMAND sudbinka_held_terminal ${held} $<TARGET_FILE:sudbinka>)
    set_tests_properties(terminal.${held} PROPERTIES LABELS terminal TIMEOUT 300)
  endforeach()
endif()

# A write interposer the scenarios load into the program: short, interrupted
# and refused writes to its terminal.
add_library(sudbinka_unreliable_output MODULE
  ${CMAKE_CURRENT_LIST_DIR}/interposer/unreliable_output.cpp)

file(GLOB terminal_scenarios CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/scenarios/*.sh)
foreach(scenario ${terminal_scenarios})
  get_filename_component(name ${scenario} NAME_WE)
  add_test(NAME terminal.${name} COMMAND bash ${scenario})
  set_tests_properties(terminal.${name} PROPERTIES
    ENVIRONMENT "SUDBINKA=$<TARGET_FILE:sudbinka>;SUDBINKA_JOB_SHELL=$<TARGET_FILE:sudbinka_job_shell>;SUDBINKA_UNRELIABLE_OUTPUT=$<TARGET_FILE:sudbinka_unreliable_output>"
    LABELS terminal
    TIMEOUT 180)
endforeach()

# The scenarios again with the program behind the slow link (see lib.sh), all
# but those that send the program a signal or hang its terminal up (the
# relay would take the signal in its place), those whose program never
# takes the terminal (a bad option, no terminal, an unknown TERM), and the
# one whose faults are in the program's own writes, not in the link.
set(slow_link_scenarios ${terminal_scenarios})
list(FILTER slow_link_scenarios EXCLUDE REGEX
     "/(crash|hangup|sigterm|stop_continue|command_line|not_a_terminal|unknown_term|unreliable_output)\\.sh$")
foreach(scenario ${slow_link_scenarios})
  get_filename_component(name ${scenario} NAME_WE)
  add_test(NAME terminal.slow_link.${name} COMMAND bash ${scenario})
  set_tests_properties(terminal.slow_link.${name} PROPERTIES
    ENVIRONMENT "SUDBINKA=$<TARGET_FILE:sudbinka>;SUDBINKA_JOB_SHELL=$<TARGET_FILE:sudbinka_job_shell>;SUDBINKA_SLOW_LINK=$<TARGET_FILE:sudbinka_slow_link>"
    LABELS terminal
    TIMEOUT 180)
endforeach()
