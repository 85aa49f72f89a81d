#!/usr/bin/env bash
# Stopped from outside (SIGTSTP) the program gives the terminal back while it
# is stopped; brought back to the foreground it draws its screen again and
# goes on, on the terminal's alternate screen again. A SIGSTOP, which cannot
# be caught, is followed by a redraw too, even when the terminal was reset
# meanwhile.
# The program runs under a job-control shell, as from a user's prompt (a
# process group with no such shell around it is not stopped by SIGTSTP).
source "$(dirname "$0")/../lib.sh"

[[ -x "${SUDBINKA_JOB_SHELL:-}" ]] ||
    fail "SUDBINKA_JOB_SHELL must name the built sudbinka_job_shell (ctest sets it)"
start_program 80 25 'exec "$SUDBINKA_JOB_SHELL" . "$SUDBINKA"'
reach_main_menu
tty=$(pane_tty)
pid=$(pgrep -P "$(program_pid)" -x sudbinka) || fail "cannot find the program's process"

kill -TSTP "$pid"
wait_until 20 "the program stopping" test -e "$work/job.stopped"
[[ "$(cat "$work/job.stopped")" == 148 ]] || fail "stopped with status $(cat "$work/job.stopped")"
not_on_screen "GLAVNI MENI" || fail "the program's screen is still showing while it is stopped"
stty -a -F "$tty" >"$work/stty.stopped"
diff -u "$work/stty.before" "$work/stty.stopped" ||
    fail "while stopped the terminal is not as it was before the run"

touch "$work/job.go"
wait_for "IZLAZAK IZ SUDBINKE"
wait_for_style "START SUDBINKE" "fg=231 bg=248"
# Back on the terminal's alternate screen: the shell's screen, beneath, stays.
[[ "$(tm display-message -p -t "$session" '#{alternate_on}')" == 1 ]] ||
    fail "the program drew its screen on the normal screen after the stop"
send_keys Down
wait_for_style "POVIJEST SUDBINKE" "fg=231 bg=248"

kill -STOP "$pid"
wait_until 20 "the program stopping" test -e "$work/job.stopped"
tm send-keys -t "$session" -R  # someone else used the terminal meanwhile
wait_for_gone "GLAVNI MENI"
touch "$work/job.go"
wait_for "IZLAZAK IZ SUDBINKE"
wait_for_style "POVIJEST SUDBINKE" "fg=231 bg=248"
[[ "$(tm display-message -p -t "$session" '#{alternate_on}')" == 1 ]] ||
    fail "the program drew its screen on the normal screen after the reset"

send_keys Down Down Enter
expect_status 0
expect_terminal_restored
echo "PASS"
