#!/usr/bin/env bash
# The window changes size in the middle of animations: during the intro's
# colour bands and while the main menu draws itself. Each time the whole
# screen is drawn again, centred, and the program goes on.
source "$(dirname "$0")/../lib.sh"

start_program 80 25
tm resize-window -t "$session" -x 100 -y 30
tm resize-window -t "$session" -x 90 -y 27
reach_main_menu
# Centred in 90x27: 5 columns and 1 row in.
expect_position "GLAVNI MENI" "35 10"
expect_position "IZLAZAK IZ SUDBINKE" "26 21"

send_keys C-s  # the speed menu, and with Enter a fresh main menu to watch
wait_for "Odaberite brzinu"
send_keys Enter
tm resize-window -t "$session" -x 120 -y 40
wait_for "IZLAZAK IZ SUDBINKE"
# Centred in 120x40: 20 columns and 7 rows in.
expect_position "GLAVNI MENI" "50 16"
expect_position "IZLAZAK IZ SUDBINKE" "41 27"
expect_position "By: GrUmBaLo" "52 13"
expect_position "-Koristite strelice" "34 31"
expect_style "START SUDBINKE" "fg=231 bg=248"
expect_style "IZLAZAK IZ SUDBINKE" "fg=231 bg=124"

tm resize-window -t "$session" -x 80 -y 25
at_position() { [[ "$(position_of "$1")" == "$2" ]]; }
wait_until 20 "the menu centred in 80x25 again" at_position "GLAVNI MENI" "30 9"
expect_position "IZLAZAK IZ SUDBINKE" "21 20"
leave_through_credits
echo "PASS"
