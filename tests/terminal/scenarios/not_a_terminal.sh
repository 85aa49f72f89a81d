#!/usr/bin/env bash
# Standard input or output not a terminal: one line on standard error, status
# 1, and nothing sent to the terminal.
source "$(dirname "$0")/../lib.sh"

check_one_line() {
    local file=$1
    [[ $(wc -l <"$file") -eq 1 ]] || fail "expected one line on standard error, got: $(cat "$file")"
    grep -q "not a terminal" "$file" || fail "unclear message: $(cat "$file")"
}

# Outside any terminal at all.
status=0
"$SUDBINKA" </dev/null >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 1 ]] || fail "status $status without a terminal, expected 1"
check_one_line "$work/err"
[[ ! -s "$work/out" ]] || fail "wrote to standard output: $(cat "$work/out")"

# In a terminal, with standard input from elsewhere.
start_program 80 25 'exec "$SUDBINKA" </dev/null 2>stderr'
expect_status 1
check_one_line "$work/stderr"
grep -q "standard input" "$work/stderr" || fail "message does not name standard input"
expect_terminal_restored
[[ -z "$(screen_text | tr -d ' \n')" ]] || fail "something was drawn on the terminal"
echo "PASS"
