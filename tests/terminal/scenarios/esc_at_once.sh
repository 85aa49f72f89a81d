#!/usr/bin/env bash
# A lone Esc acts at once, with ESCDELAY unset: Esc in the reading-type menu
# (reached by Start and three empty entries in the details form) brings the
# main menu back, and the screen starts to change within about 100 ms more
# than it takes to change for a key that is not Esc (Down, which moves the
# menu's highlight), timed the same way just before. Measured against that
# key, a loaded machine slows both alike. Timed five times; the median
# counts, so one slow poll cannot decide.
source "$(dirname "$0")/../lib.sh"

bound_ms=100
rounds=5

start_program 80 25 'unset ESCDELAY; exec "$SUDBINKA"'
reach_main_menu

now_us() { local t=${EPOCHREALTIME/[.,]/}; echo "$t"; }

# Until two looks 200 ms apart see the same screen.
screen_still() {
    local before
    before=$(screen_colours)
    sleep 0.2
    [[ "$(screen_colours)" == "$before" ]]
}

# Milliseconds from `key` to the first change of the screen, its colours
# included.
time_key() {
    local key=$1 before start
    before=$(screen_colours)
    start=$(now_us)
    send_keys "$key"
    while [[ "$(screen_colours)" == "$before" ]]; do
        (($(now_us) - start < 5000000)) || fail "$key changed nothing within 5 s (round $round)"
    done
    echo $((($(now_us) - start) / 1000))
}

times=()
for ((round = 1; round <= rounds; round++)); do
    send_keys Enter  # START SUDBINKE
    wait_for "Neko Ime:"
    send_keys Enter Enter Enter
    wait_for "Odaberite tip sudbinke:"
    wait_for "Prijateljska Sudbinka"
    wait_until 20 "the reading-type menu standing still" screen_still
    other=$(time_key Down)
    wait_until 20 "the reading-type menu standing still" screen_still
    esc=$(time_key Escape)
    times+=("$((esc - other))")
    echo "round $round: Down $other ms, Esc $esc ms"

    wait_for "IZLAZAK IZ SUDBINKE"
    wait_for_gone "Odaberite tip sudbinke:"
    wait_until 20 "the main menu standing still" screen_still
done

median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$((rounds / 2 + 1))p")
echo "Esc to the first change of the screen beyond Down's, ms: ${times[*]} (median $median)"
((median <= bound_ms)) ||
    fail "Esc took ${median} ms (median of ${times[*]}) longer than Down to change the screen, more than ${bound_ms} ms"

leave_through_credits
echo "PASS: Esc acts within ${bound_ms} ms of another key (median ${median} ms)"
