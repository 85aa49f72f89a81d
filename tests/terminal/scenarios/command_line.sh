#!/usr/bin/env bash
# The command line: --help and --version answer without a terminal, an
# unknown option or an argument gets one line on standard error and status 2
# before the terminal is touched, and --no-blink runs the program as usual.
# The help must list the same options, environment variables and exit
# statuses as the manual page.
source "$(dirname "$0")/../lib.sh"

page="$(dirname "$0")/../../../man/sudbinka.6"
[[ -f "$page" ]] || fail "no manual page at $page"

# Runs the program outside any terminal: stdin from /dev/null, the output
# into files. Sets status, out and err.
run_plain() {
    status=0
    "$SUDBINKA" "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

run_plain --help
[[ $status -eq 0 ]] || fail "--help: status $status, expected 0 (stderr: $err)"
[[ -z "$err" ]] || fail "--help wrote to standard error: $err"
[[ "$out" == "Usage: sudbinka [OPTION]..."* ]] || fail "--help does not start with the usage: $out"
help=$out

run_plain --version
[[ $status -eq 0 ]] || fail "--version: status $status, expected 0 (stderr: $err)"
[[ -z "$err" ]] || fail "--version wrote to standard error: $err"
title_version=$(sed -n 's/^\.TH .* "\(Sudbinka [^"]*\)" .*/\1/p' "$page")
[[ "$out" == "$title_version" ]] ||
    fail "--version says '$out', the manual page's title line '$title_version'"

# Each refused command line, and the argument its message must name.
refusals=(
    "--bogus|--bogus"
    "-h|-h"
    "fortune|fortune"
    "--no-blink extra|extra"
    "--bogus --help|--bogus"
    "-- --help|--help"
)
for refusal in "${refusals[@]}"; do
    read -r -a arguments <<<"${refusal%|*}"
    named=${refusal#*|}
    run_plain "${arguments[@]}"
    [[ $status -eq 2 ]] || fail "'${arguments[*]}': status $status, expected 2"
    [[ -z "$out" ]] || fail "'${arguments[*]}' wrote to standard output: $out"
    [[ $(wc -l <"$work/err") -eq 1 ]] || fail "'${arguments[*]}': not one line on stderr: $err"
    [[ "$err" == "sudbinka: "*"'$named'"*"--help"* ]] ||
        fail "'${arguments[*]}': the message does not name '$named' and --help: $err"
done

status=0
"$SUDBINKA" --help </dev/null >/dev/full 2>"$work/err" || status=$?
[[ $status -eq 1 ]] || fail "--help into a full disk: status $status, expected 1"
grep -q "cannot write" "$work/err" || fail "--help into a full disk: no message: $(cat "$work/err")"

# The help and the manual page name the same options, environment variables
# and exit statuses. section NAME prints one section of the page; tagged
# prints the entries its .TP paragraphs name, one a line.
section() { awk -v name="$1" '/^\.SH/ { inside = ($0 ~ "^\\.SH \"?" name "\"?$"); next } inside' "$page"; }
tagged() {
    awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' |
        sed -e 's/^\.[A-Z]* *//' -e 's/\\-/-/g' -e 's/"//g' -e 's/ *+ */+/' |
        tr -s ', ' '\n\n' | grep -v '^$' | sort
}
help_block() {
    awk -v name="$1" '$0 == name ":" { inside = 1; next } /^[^ ]/ { inside = 0 } inside' <<<"$help" |
        grep -E '^  [^ ]' | sed -E 's/^  ([^ ].*[^ ])   .*/\1/; s/^  ([^ ]+) .*/\1/' |
        tr -s ', ' '\n\n' | grep -v '^$' | sort
}
compare() {
    local what=$1 from_help from_page
    from_help=$(help_block "$2")
    from_page=$(section "$3" | tagged)
    [[ -n "$from_page" ]] || fail "the manual page lists no $what"
    [[ "$from_help" == "$from_page" ]] ||
        fail "$what differ between --help and the manual page:
$(diff <(echo "$from_help") <(echo "$from_page"))"
}
compare options Options OPTIONS
compare "environment variables" Environment ENVIRONMENT
compare "exit statuses" "Exit status" "EXIT STATUS"

# In a terminal: an unknown option leaves it untouched.
start_program 80 25 'exec "$SUDBINKA" --bogus 2>stderr'
expect_status 2
[[ $(wc -l <"$work/stderr") -eq 1 ]] || fail "not one line on stderr: $(cat "$work/stderr")"
expect_terminal_restored
[[ -z "$(screen_text | tr -d ' \n')" ]] || fail "something was drawn on the terminal"
tm kill-server
rm -f "$work/pid" "$work/status" "$work"/stty.*

# --no-blink runs the program as usual.
start_program 80 25 'exec "$SUDBINKA" --no-blink'
reach_main_menu
leave_through_credits
echo "PASS"
