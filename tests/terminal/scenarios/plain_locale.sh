#!/usr/bin/env bash
# In a locale that is not UTF-8 the screen stays readable: the arrows and
# boxes come from the terminal's line-drawing set, the rest is ASCII, and
# the credits are left behind as plain text.
source "$(dirname "$0")/../lib.sh"

start_program 80 25 'LC_ALL=C LANG=C exec "$SUDBINKA"'
reach_main_menu
wait_for "-Koristite strelice na tastaturi za upravljanje!"
row=$(screen_text | sed -n 25p)
[[ "$row" == "            "??"-Koristite strelice na tastaturi za upravljanje!" ]] ||
    fail "hint row reads '$row'"
if screen_text | LC_ALL=C grep -q '[^ -~]' && ! screen_text | grep -q '↓↑'; then
    fail "characters beyond ASCII on the screen other than line-drawing arrows"
fi
leave_through_credits
on_screen "               -----+---+--+-+| S U D B I N K A |+-+--+---+-----" ||
    fail "credits not left on the screen"
echo "PASS"
