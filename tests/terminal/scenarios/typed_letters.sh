#!/usr/bin/env bash
# Typed UTF-8 reaches the program as code page 437: é stays é, the Croatian
# letters code page 437 lacks lose their marks, anything else is dropped.
source "$(dirname "$0")/../lib.sh"

start_program 80 25
reach_main_menu
send_keys Enter
wait_for "Neki Dan:"
send_keys -l "Šimić€ é"
send_keys Enter
wait_for "Neki broj:"
# The bars are columns 36 to 49 of rows 14, 16 and 18.
bar() { screen_text | sed -n "$1p" | cut -c36-50 | sed 's/ *$//'; }
bar_shows() { [[ "$(bar "$1")" == "$2" ]]; }
wait_until 20 "the name in its bar" bar_shows 14 "Simic é"
send_keys -l "Đurđa žŽčČ"
send_keys Enter
wait_until 20 "the number in its bar" bar_shows 16 "Durda zZcC"
send_keys Enter
wait_for "Prijateljska Sudbinka"
send_keys Escape
wait_for_gone "Prijateljska Sudbinka"
reach_main_menu
leave_through_credits
echo "PASS"
