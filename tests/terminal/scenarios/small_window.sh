#!/usr/bin/env bash
# Started in a 60x20 window the program shows what size it needs and waits;
# made 80x25 it draws its screen and goes on.
source "$(dirname "$0")/../lib.sh"

start_program 60 20
wait_for "60x20"
on_screen "80x25" || fail "the notice does not say what size is needed"
tm resize-window -t "$session" -x 80 -y 25
reach_main_menu
wait_for "GLAVNI MENI"
leave_through_credits 20 any_size
echo "PASS"
