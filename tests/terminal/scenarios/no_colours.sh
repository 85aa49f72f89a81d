#!/usr/bin/env bash
# A terminal type without colours: the same monochrome screen as NO_COLOR.
source "$(dirname "$0")/../lib.sh"

start_program 80 25 'TERM=vt220 exec "$SUDBINKA"'
reach_main_menu
expect_style "START SUDBINKE" "fg=default bg=default bold reverse"
expect_style "IZLAZAK IZ SUDBINKE" "fg=default bg=default bold"
send_keys Up Enter  # Up on the first item stays there: Start
wait_for "Neko Ime:"
send_keys Enter Enter Enter
wait_for "Prijateljska Sudbinka"
send_keys Escape
wait_for_gone "Prijateljska Sudbinka"
reach_main_menu
leave_through_credits
echo "PASS"
