#!/usr/bin/env bash
# Measures the terminal device in a real terminal (tmux, 80x25): the bytes
# it sends to draw the main menu, the CPU it uses while it waits at the main
# menu, and how long the readings' 50,000-character calculation effect stays
# on screen. Not a test: it prints figures.
#
#   SUDBINKA=build/sudbinka bash tests/terminal/measure.sh
source "$(dirname "$0")/lib.sh"

bytes() { stat -c %s "$work/out"; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

start_program 80 25
tm pipe-pane -t "$session" -o "cat >>'$work/out'"
reach_main_menu
echo "start-up to the main menu (intro, speed menu, main menu): $(bytes) bytes"

# One more main menu: Ctrl+S opens the speed menu, Enter draws the menu anew.
send_keys C-s
wait_for "Odaberite brzinu"
sleep 1  # let the speed menu's output settle before counting
before=$(bytes)
send_keys Enter
wait_for_gone "Odaberite brzinu"
reach_main_menu
sleep 1
echo "one main menu, banner, paced rule and growing panels: $(($(bytes) - before)) bytes"

pid=$(program_pid)
hz=$(getconf CLK_TCK)
t0=$(ticks "$pid")
sleep 10
t1=$(ticks "$pid")
echo "CPU while waiting 10 s at the main menu: $((t1 - t0)) ticks of 1/$hz s"

# A love reading: time from the first glyph of the flood in the red panel to
# the result frame that follows it.
send_keys Enter
wait_for "Neki Dan:"
send_keys Enter Enter Enter
wait_for "Prijateljska Sudbinka"
send_keys Enter
wait_for "MOLIM SACEKAJTE"
flooding() { screen_text | sed -n '3,21p' | cut -c11-71 | grep -q '[^ ]'; }
wait_until 20 "the flood starting" flooding
flood_start=$(date +%s%N)
before=$(bytes)
wait_for "REZULTATI IZRACUNAVANJA:" 60
flood_end=$(date +%s%N)
echo "calculation effect on screen: $(((flood_end - flood_start) / 1000000)) ms" \
    "(from its first glyph seen to the result frame, polled every 50 ms)," \
    "$(($(bytes) - before)) bytes"
send_keys Escape
reach_main_menu
send_keys Down Down Down Enter
expect_status 0
