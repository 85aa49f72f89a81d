#!/usr/bin/env bash
# With --screen-reader the terminal's cursor stands on the point of focus
# whenever the program waits for a key (the highlighted item of each menu as
# Up and Down move it, a field's label, the insertion point, the first
# prophecy), and nothing is written while the program waits: blinking text
# stands steady. SUDBINKA_SCREEN_READER=1 does the same.
source "$(dirname "$0")/../lib.sh"

bytes() { stat -c %s "$work/out"; }
cursor_on() { [[ "$(cursor_position)" == "$(position_of "$1")" ]]; }
# The cursor comes to TEXT's first letter once the keys are taken in.
expect_cursor_on() {
    wait_until 10 "the cursor on '$1' (it is at $(cursor_position))" cursor_on "$1"
}
cursor_at() { [[ "$(cursor_position)" == "$1" ]]; }
expect_cursor_at() { wait_until 10 "the cursor at $1 (it is at $(cursor_position))" cursor_at "$1"; }
# Nothing reaches the terminal for two seconds.
expect_silence() {
    local before
    sleep 0.5
    before=$(bytes)
    sleep 2
    [[ $(bytes) -eq $before ]] || fail "$(($(bytes) - before)) bytes written while waiting at $1"
}

start_program 80 25 'exec "$SUDBINKA" --screen-reader'
: >"$work/out"
tm pipe-pane -t "$session" -o "cat >>'$work/out'"
wait_for "Pritisnite bilo koju tipku za nastavak!"
expect_silence "the intro"
on_screen "S U D B I N K A" || fail "the intro's name is not shown steady"
send_keys Space

wait_for "Zvijer od kompjutera"
expect_cursor_on "Jako Spori kompjuter"
send_keys Down
expect_cursor_on "Spori kompjuter (oko 386SX"
send_keys Down Down
expect_cursor_on "Brzi kompjuter"
send_keys Up
expect_cursor_on "Srednji kompjuter"
expect_silence "the speed menu"
send_keys Up Up Enter

wait_for "IZLAZAK IZ SUDBINKE"
expect_cursor_on "START SUDBINKE"
send_keys Down
expect_cursor_on "POVIJEST SUDBINKE"
send_keys Down Down
expect_cursor_on "IZLAZAK IZ SUDBINKE"
send_keys Up
expect_cursor_on "O AUTORU SUDBINKE"
expect_silence "the main menu"

# The details form: each label as the form comes to it, the insertion point
# while typing.
send_keys Up Up Enter
wait_for "Neki Dan:"
expect_cursor_on "Neko Ime:"
send_keys A n a
wait_until 10 "'Ana' typed" on_screen "Ana"
read -r x y < <(position_of "Ana")
expect_cursor_at "$((x + 3)) $y"
send_keys Enter
expect_cursor_on "Neki broj:"
send_keys 7 Enter
expect_cursor_on "Neki Dan:"
send_keys S r i j e d a Enter

wait_for "Prijateljska Sudbinka"
expect_cursor_on "Ljubavna Sudbinka"
send_keys Down
expect_cursor_on "Skolska Sudbinka"
send_keys Up Enter

# The reading: the cursor stays on the first prophecy's first letter, in the
# green bar (columns 12 to 70 of row 10) while the stream runs.
wait_for "Rezultat gatanja:" 30
first_letter() {
    local row
    row=$(screen_text | sed -n 10p)
    row=${row:11:59}
    local blanks=${row%%[! ]*}
    echo "$((11 + ${#blanks})) 9"
}
wait_until 10 "the first prophecy" test "$(first_letter)" != "70 9"
for _ in 1 2 3 4 5; do
    expect_cursor_at "$(first_letter)"
    sleep 0.2
done
send_keys Escape
wait_for "IZLAZAK IZ SUDBINKE" 30
expect_cursor_on "START SUDBINKE"
leave_through_credits
tm kill-server
rm -f "$work/pid" "$work/status" "$work"/stty.*

# The environment variable turns the mode on as the option does.
start_program 80 25 'SUDBINKA_SCREEN_READER=1 exec "$SUDBINKA"'
reach_main_menu
expect_cursor_on "START SUDBINKE"
send_keys Down
expect_cursor_on "POVIJEST SUDBINKE"
send_keys Up
leave_through_credits
echo "PASS"
