#!/usr/bin/env bash
# Where COLORTERM promises 24-bit colour the screen is in the exact VGA
# colours; the rest is as on any terminal: the start attribute in the
# terminal's own colours, the handle in its own foreground, bold.
source "$(dirname "$0")/../lib.sh"

start_program 80 25 'COLORTERM=truecolor exec "$SUDBINKA"'
wait_for "Pritisnite bilo koju tipku za nastavak!"
wait_for_style "S U D B I N K A" "fg=#55ff55 bg=#0000aa"
reach_main_menu
expect_style "START SUDBINKE" "fg=#ffffff bg=#aaaaaa"
expect_style "POVIJEST SUDBINKE" "fg=#ffffff bg=#aa0000"
expect_style "GLAVNI MENI" "fg=#ffffff bg=#aaaaaa"
leave_through_credits
expect_style "S U D B I N K A" "fg=#5555ff bg=default blink"
expect_style "GrUmBaLo" "fg=default bg=default bold"
expect_style "-----+---+" "fg=default bg=default"
echo "PASS"
