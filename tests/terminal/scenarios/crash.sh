#!/usr/bin/env bash
# A crash still gives the terminal its modes and normal screen back, and
# then happens as a crash (the shell reports 128 + the signal).
source "$(dirname "$0")/../lib.sh"

# The crash hands on to the handler the program found at start. In the
# sanitizer run that is AddressSanitizer's, which would report this crash,
# the test's own, as a finding; it is told to leave SIGSEGV alone here.
start_program 80 25 'ulimit -c 0; ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0" exec "$SUDBINKA"'
reach_main_menu
kill -SEGV "$(program_pid)"
expect_status 139
expect_terminal_restored
wait_for_gone "GLAVNI MENI"
echo "PASS"
