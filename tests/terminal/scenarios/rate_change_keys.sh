#!/usr/bin/env bash
# Alt+R and Ctrl+S both reach the main menu as code 19 and open the speed
# menu: Alt+R as ESC r (meta-sends-escape), Ctrl+S with flow control off.
source "$(dirname "$0")/../lib.sh"

start_program 80 25
reach_main_menu
send_keys M-r
wait_for "Odaberite brzinu"
send_keys Enter
wait_for_gone "Odaberite brzinu"
reach_main_menu
send_keys C-s
wait_for "Odaberite brzinu"
send_keys Enter
wait_for_gone "Odaberite brzinu"
reach_main_menu
# A lone Esc is decided quickly and does nothing here; Alt+R right after it
# still opens the speed menu, not taken for Esc and a letter.
send_keys Escape
send_keys M-r
wait_for "Odaberite brzinu"
send_keys Enter
wait_for_gone "Odaberite brzinu"
reach_main_menu
leave_through_credits
echo "PASS"
