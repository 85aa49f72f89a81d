#!/usr/bin/env bash
# SIGTERM at the main menu ends the program with status 143 and the terminal
# given back: modes, the normal screen, the cursor.
source "$(dirname "$0")/../lib.sh"

start_program 80 25
reach_main_menu
kill -TERM "$(program_pid)"
expect_status 143
expect_terminal_restored
not_on_screen "GLAVNI MENI" || fail "the program's screen is still showing"
echo "PASS"
