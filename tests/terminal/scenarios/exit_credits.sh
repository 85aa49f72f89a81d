#!/usr/bin/env bash
# Leaving through the exit item: the credits stay in the terminal in their
# colours with the cursor on the line below them, the status is 0 and the
# terminal modes are exactly as before.
source "$(dirname "$0")/../lib.sh"

start_program 80 25
reach_main_menu
expect_style "START SUDBINKE" "fg=231 bg=248"
expect_style "POVIJEST SUDBINKE" "fg=231 bg=124"
expect_style "GLAVNI MENI" "fg=231 bg=248"

leave_through_credits

expected=(
    ""
    "               -----+---+--+-+| S U D B I N K A |+-+--+---+-----"
    "               -----+---+--+-+| Version: 1.1 b  |+-+--+---+-----"
    "                                ~~~~~~~~~~~~~~"
)
mapfile -t rows < <(screen_text)
for i in "${!expected[@]}"; do
    [[ "${rows[i]}" == "${expected[i]}" ]] ||
        fail "row $((i + 1)) is '${rows[i]}', expected '${expected[i]}'"
done
[[ "${rows[4]}" == "               ----+--+-+| BY: GrUmBaLo    "?????????" |+-+--+----" ]] ||
    fail "row 5 is '${rows[4]}'"
for i in $(seq 5 24); do
    [[ -z "${rows[i]:-}" ]] || fail "row $((i + 1)) should be empty: '${rows[i]}'"
done
[[ "$(cursor_position)" == "0 5" ]] || fail "cursor at $(cursor_position), expected 0 5"

# Nothing blinks the name any more: it is left shown, in the terminal's
# blink attribute. The handle, white on the terminal's own background, is in
# the terminal's own foreground and bold, so it shows on a light theme too.
expect_style "S U D B I N K A" "fg=63 bg=default blink"
expect_style "GrUmBaLo" "fg=default bg=default bold"
expect_style "-----+---+" "fg=default bg=default"
echo "PASS"
