#!/usr/bin/env bash
# An unknown or missing TERM: one clear line on standard error and status 1,
# never a library's abort, and the terminal untouched.
source "$(dirname "$0")/../lib.sh"

start_program 80 25 'TERM=nonexistent-term exec "$SUDBINKA" 2>stderr'
expect_status 1
[[ $(wc -l <"$work/stderr") -eq 1 ]] || fail "expected one line, got: $(cat "$work/stderr")"
grep -q "nonexistent-term" "$work/stderr" || fail "message does not name TERM: $(cat "$work/stderr")"
expect_terminal_restored
[[ -z "$(screen_text | tr -d ' \n')" ]] || fail "something was drawn on the terminal"

status=0
env -u TERM "$SUDBINKA" 2>"$work/err" </dev/tty >/dev/tty || status=$?
# Without a controlling terminal here the check for a terminal comes first;
# either way it is one line and status 1.
[[ $status -eq 1 && $(wc -l <"$work/err") -eq 1 ]] || fail "without TERM: status $status, $(cat "$work/err")"
echo "PASS"
