#!/usr/bin/env bash
# With --no-blink blinking text is shown steady: the intro's name stays while
# the intro waits, never in the blink attribute, and the credits left at the
# end carry no blink attribute either.
source "$(dirname "$0")/../lib.sh"

start_program 80 25 'exec "$SUDBINKA" --no-blink'
wait_for "Pritisnite bilo koju tipku za nastavak!"
wait_for "S U D B I N K A"
# Blinking would hide it for a quarter second in every half second.
for _ in $(seq 30); do
    on_screen "S U D B I N K A" || fail "the name hid while blinking is off"
    sleep 0.05
done
expect_style "S U D B I N K A" "fg=83 bg=19"
send_keys Space
reach_main_menu
leave_through_credits
expect_style "S U D B I N K A" "fg=63 bg=default"
echo "PASS"
