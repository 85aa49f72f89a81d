#!/usr/bin/env bash
# On an 8-colour terminal the PC colours take the ANSI colours in PC order
# and bright foregrounds come through bold. White on light grey (the menu's
# highlight and title), which the common palette shows as #ffffff on
# #e5e5e5, is drawn dark grey (bold black) so that it can be read.
source "$(dirname "$0")/../lib.sh"

start_program 80 25 'TERM=screen exec "$SUDBINKA"'
reach_main_menu
expect_style "START SUDBINKE" "fg=0 bg=7 bold"
expect_style "POVIJEST SUDBINKE" "fg=7 bg=1 bold"
expect_style "GLAVNI MENI" "fg=0 bg=7 bold"
expect_style "By: GrUmBaLo" "fg=7 bg=4 bold"
leave_through_credits
expect_style "S U D B I N K A" "fg=4 bg=default bold blink"
echo "PASS"
