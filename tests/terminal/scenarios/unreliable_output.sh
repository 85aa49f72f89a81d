#!/usr/bin/env bash
# A terminal that takes a few bytes a write, now and then none (a signal),
# and once refuses a write as a terminal that has gone does: every screen is
# still drawn whole, and after the refusal the program no longer trusts what
# it believed the terminal showed.
source "$(dirname "$0")/../lib.sh"

if [[ -z "${SUDBINKA_UNRELIABLE_OUTPUT:-}" || ! -f "$SUDBINKA_UNRELIABLE_OUTPUT" ]]; then
    fail "SUDBINKA_UNRELIABLE_OUTPUT must name the write interposer (got '${SUDBINKA_UNRELIABLE_OUTPUT:-}')"
fi
# The sanitizers' runtime would refuse to come after a preloaded library.
start_program 80 25 "ASAN_OPTIONS=\"\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}verify_asan_link_order=0\" \
    LD_PRELOAD='$SUDBINKA_UNRELIABLE_OUTPUT' SUDBINKA_SHORT_WRITES=1 \
    SUDBINKA_REFUSE_WRITE='$work/refuse' exec \"\$SUDBINKA\""
reach_main_menu
expect_style "START SUDBINKE" "fg=231 bg=248"
expect_style "POVIJEST SUDBINKE" "fg=231 bg=124"

# The present that moves the highlight down is refused: the terminal still
# shows it on the first item. The next present must not take the refused one
# as shown.
touch "$work/refuse"
send_keys Down
wait_until 20 "the refused write" test ! -e "$work/refuse"
send_keys Down
wait_for_style "O AUTORU SUDBINKE" "fg=231 bg=248"
expect_style "START SUDBINKE" "fg=231 bg=124"
expect_style "POVIJEST SUDBINKE" "fg=231 bg=124"
send_keys Down Enter
expect_status 0
expect_terminal_restored
on_screen "GrUmBaLo" || fail "the credits are not on the screen"
echo "PASS"
