#!/usr/bin/env bash
# An unknown, missing or unusable TERM, in a real terminal: one clear line on
# standard error and status 1, never a library's abort, and the terminal
# untouched.
source "$(dirname "$0")/../lib.sh"

start_program 80 25 '
TERM=nonexistent-term "$SUDBINKA" 2>stderr.unknown; echo $? >status.unknown
env -u TERM "$SUDBINKA" 2>stderr.unset; echo $? >status.unset
TERM= "$SUDBINKA" 2>stderr.empty; echo $? >status.empty
TERM=dumb "$SUDBINKA" 2>stderr.dumb; echo $? >status.dumb
exit 0'
expect_status 0

check() {
    local name=$1 words=$2 file=$work/stderr.$1
    [[ "$(cat "$work/status.$name")" == 1 ]] || fail "$name TERM: status $(cat "$work/status.$name")"
    [[ $(wc -l <"$file") -eq 1 ]] || fail "$name TERM: expected one line, got: $(cat "$file")"
    grep -q -- "$words" "$file" || fail "$name TERM: unclear message: $(cat "$file")"
}
check unknown "unknown terminal type TERM=nonexistent-term"
check unset "TERM is not set"
check empty "TERM is not set"
check dumb "TERM=dumb cannot place the cursor"

expect_terminal_restored
[[ -z "$(screen_text | tr -d ' \n')" ]] || fail "something was drawn on the terminal"
echo "PASS"
