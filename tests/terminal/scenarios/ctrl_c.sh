#!/usr/bin/env bash
# Ctrl+C is an ordinary key (code 3): the program goes on, and leaves as usual.
source "$(dirname "$0")/../lib.sh"

start_program 80 25
reach_main_menu
send_keys C-c C-c C-z 'C-\'
leave_through_credits
on_screen "S U D B I N K A" || fail "no credits after the run"
echo "PASS"
