#!/usr/bin/env bash
# One love reading in a real terminal, from "START SUDBINKE" to Esc: the
# details form, the reading-type menu with '@' and the hidden-prophecy name,
# the calculation effect, the hidden prophecy on its bar, the stream, and back
# to the main menu, then out through the credits with the terminal restored.
source "$(dirname "$0")/../lib.sh"

start_program 80 25
reach_main_menu

send_keys Enter  # START SUDBINKE is the first item
wait_for "Neko Ime:"
wait_for "Neki Dan:"
send_keys -l Brenka
send_keys Enter
send_keys -l 7
send_keys Enter
send_keys -l pon
send_keys Enter

wait_for "Odaberite tip sudbinke:"
wait_for "Prijateljska Sudbinka"
send_keys -l @
send_keys Enter

# The calculation must be watchable: while the grey frame still announces
# it, random glyphs fill the red work panel (rows 3 to 21, columns 11 to 71).
panel_flooded() {
    local screen line row=0
    screen=$(screen_text)
    grep -qF "MOLIM SACEKAJTE... IZRACUNAVAM..." <<<"$screen" || return 1
    while IFS= read -r line; do
        row=$((row + 1))
        if ((row >= 3 && row <= 21)) && [[ "${line:10:61}" == *[^\ ]* ]]; then
            return 0
        fi
    done <<<"$screen"
    return 1
}
wait_for "MOLIM SACEKAJTE... IZRACUNAVAM..."
wait_until 20 "the calculation effect showing" panel_flooded
wait_for "REZULTATI IZRACUNAVANJA:" 60
wait_for "Rezultat gatanja:"
wait_for "Pritisnite ESC za nastavak!"
wait_for "Brenka ce prohodati s tobom 01.01.2000 !!!"
# The bar and its hint blink, blinked by the program, not by the terminal.
wait_for_style "Brenka ce prohodati" "fg=16 bg=34"
wait_for_style "Pritisnite ESC za nastavak!" "fg=87 bg=248"
expect_blinking "Pritisnite ESC za nastavak!"

# The stream runs on in the black box below the bar until Esc.
stream_rows() {
    local line row=0
    while IFS= read -r line; do
        row=$((row + 1))
        if ((row >= 16 && row <= 20)); then echo "${line:11:59}"; fi
    done < <(screen_text)
}
stream_started() { stream_rows | grep -q '[^ ]'; }
wait_until 20 "the prophecy stream starting" stream_started
first=$(stream_rows)
stream_moved() { [[ "$(stream_rows)" != "$first" ]]; }
wait_until 20 "the prophecy stream going on" stream_moved
[[ "$(screen_colours | sed -n 16p)" == *$'\e[38;5;240m'* ]] || fail "the stream is not dark grey"

send_keys Escape
wait_for "IZLAZAK IZ SUDBINKE"
wait_for_gone "REZULTATI IZRACUNAVANJA:"

send_keys Down Down Down Enter
wait_for "GrUmBaLo"
expect_status 0
expect_terminal_restored
echo "PASS: a love reading from Start to Esc"
