#!/usr/bin/env bash
# 100 KB pasted at the main menu arrive as keys the menu ignores; the program
# neither crashes nor swells, and answers the keys that follow.
source "$(dirname "$0")/../lib.sh"

start_program 80 25
reach_main_menu
pid=$(program_pid)
# Letters, digits and blanks only: no Enter, no code 19.
awk 'BEGIN {
    keys = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789"
    for (i = 0; i < 100000; i++) printf "%s", substr(keys, i * 7 % length(keys) + 1, 1)
}' >"$work/paste"
[[ $(wc -c <"$work/paste") -eq 100000 ]] || fail "could not make the paste"
tm load-buffer "$work/paste"
tm paste-buffer -t "$session"
leave_through_credits 60
on_screen "S U D B I N K A" || fail "no credits after the paste"
echo "PASS"
