#!/usr/bin/env bash
# A lone Esc acts at once, with ESCDELAY unset: Esc in the reading-type menu
# (reached by Start and three empty entries in the details form) brings the
# main menu back, and the screen starts to change within about 100 ms of the
# key. Timed five times; the median counts, so one slow poll cannot decide.
source "$(dirname "$0")/../lib.sh"

bound_ms=100
rounds=5

start_program 80 25 'unset ESCDELAY; exec "$SUDBINKA"'
reach_main_menu

now_us() { local t=${EPOCHREALTIME/[.,]/}; echo "$t"; }

# Until two looks 200 ms apart see the same screen.
screen_still() {
    local before
    before=$(screen_text)
    sleep 0.2
    [[ "$(screen_text)" == "$before" ]]
}

times=()
for ((round = 1; round <= rounds; round++)); do
    send_keys Enter  # START SUDBINKE
    wait_for "Neko Ime:"
    send_keys Enter Enter Enter
    wait_for "Odaberite tip sudbinke:"
    wait_for "Prijateljska Sudbinka"
    wait_until 20 "the reading-type menu standing still" screen_still
    menu=$(screen_text)

    start=$(now_us)
    send_keys Escape
    while [[ "$(screen_text)" == "$menu" ]]; do
        (($(now_us) - start < 5000000)) || fail "Esc changed nothing within 5 s (round $round)"
    done
    elapsed=$((($(now_us) - start) / 1000))
    times+=("$elapsed")

    wait_for "IZLAZAK IZ SUDBINKE"
    wait_for_gone "Odaberite tip sudbinke:"
    wait_until 20 "the main menu standing still" screen_still
done

median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$((rounds / 2 + 1))p")
echo "Esc to the first change of the screen, ms: ${times[*]} (median $median)"
((median <= bound_ms)) ||
    fail "Esc took ${median} ms (median of ${times[*]}) to change the screen, more than ${bound_ms} ms"

leave_through_credits
echo "PASS: Esc acts within ${bound_ms} ms (median ${median} ms)"
