#!/usr/bin/env bash
# The device blinks blinking cells itself, about twice a second, on every
# terminal. Here on one without a blink attribute at all: the intro's name
# (light green, blinking) comes and goes while the intro waits for a key,
# and the credits left at the end carry no blink attribute either.
source "$(dirname "$0")/../lib.sh"

command -v tic >/dev/null || fail "tic (ncurses-bin) is needed to build a terminal type without blink"
mkdir -p "$work/terminfo"
infocmp -x tmux-256color | sed -e 's/\bblink=[^,]*,//' -e 's/^tmux-256color|/sudbinka-noblink|/' \
    >"$work/noblink.src"
tic -x -o "$work/terminfo" "$work/noblink.src"
TERMINFO="$work/terminfo" infocmp sudbinka-noblink | grep -q 'blink=' &&
    fail "the test terminal type still has blink"

start_program 80 25 'TERMINFO=./terminfo TERM=sudbinka-noblink exec "$SUDBINKA"'
wait_for "Pritisnite bilo koju tipku za nastavak!"
name_row() { screen_text | sed -n 10p; }
name_hidden() { name_row | grep -qF "V 1.1b" && ! name_row | grep -qF "S U D B I N K A"; }
for round in 1 2; do
    # One look at the screen for both: a second look could fall in the
    # hidden half of the blink.
    wait_for_style "S U D B I N K A" "fg=83 bg=19"
    wait_until 20 "the name hiding (round $round)" name_hidden
done
send_keys Space
reach_main_menu
leave_through_credits
# No blink attribute at exit either: the credits' name is just light blue.
expect_style "S U D B I N K A" "fg=63 bg=default"
echo "PASS"
