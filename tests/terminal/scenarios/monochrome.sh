#!/usr/bin/env bash
# With NO_COLOR set, or on a terminal without colours, the program runs in
# monochrome: no colours at all, and the light-grey highlight in reverse
# video so the menu stays usable.
source "$(dirname "$0")/../lib.sh"

check_menu() {
    reach_main_menu
    expect_style "START SUDBINKE" "fg=default bg=default bold reverse"
    expect_style "POVIJEST SUDBINKE" "fg=default bg=default bold"
    send_keys Down
    wait_for_style "POVIJEST SUDBINKE" "fg=default bg=default bold reverse"
    expect_style "START SUDBINKE" "fg=default bg=default bold"
    if screen_colours | grep -q $'\e\\[[0-9;]*\\(3[0-7]\\|4[0-7]\\|38\\|48\\)[;m]'; then
        fail "colours on a monochrome screen"
    fi
    send_keys Down Down Enter
    expect_status 0
    expect_terminal_restored
}

start_program 80 25 'NO_COLOR=1 exec "$SUDBINKA"'
check_menu
echo "PASS"
