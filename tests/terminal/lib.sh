# Shared helpers for the real-terminal scenarios. A scenario is a bash script
# in scenarios/ that sources this file; terminal_tests.cmake makes each one a
# ctest test. The program runs in a detached tmux session of its own (its own
# tmux server too, so scenarios can run side by side) through a wrapper that
# records `stty -a` before and after the run and the exit status, then keeps
# the pane open so the screen left behind can still be read.
#
#   start_program COLS ROWS [COMMAND]   COMMAND (sh) runs the program in
#                                       the scenario's work directory; it
#                                       sees $SUDBINKA and defaults to
#                                       exec "$SUDBINKA"
#   reach_main_menu                     passes the intro and speed menu
#   send_keys KEY...                    tmux key names: Down, Enter, C-c, M-r
#   wait_for TEXT [SECONDS]             until TEXT is on the screen
#   wait_for_gone TEXT [SECONDS]        until it is not
#   wait_until SECONDS WHAT COMMAND...  until COMMAND succeeds (WHAT names
#                                       it in the failure message)
#   on_screen TEXT / not_on_screen TEXT
#   wait_for_exit [SECONDS]             prints the exit status
#   screen_text / screen_colours        the pane, plain or with SGR codes
#   cursor_position                     "x y", 0-based
#   style_at TEXT                       the colours of TEXT's first letter,
#                                       as "fg=231 bg=19 bold blink reverse"
#                                       (numbers as the terminal got them,
#                                       "#rrggbb" for 24-bit colours,
#                                       "default" for its own colour)
#   position_of TEXT                    "x y" of TEXT's first letter, 0-based
#   program_pid                         the program's process id
#   pane_tty                            the terminal device of the pane
#   expect_terminal_restored [any_size] stty -a the same before and after
#   expect_status N [SECONDS] / expect_style TEXT STYLE
#   wait_for_style TEXT STYLE [SECONDS] until TEXT shows in STYLE (for text
#                                       that blinks, and so may be hidden)
#   expect_blinking TEXT [SECONDS]      TEXT shows, hides and shows again
#                                       while the screen stays as it is,
#                                       never in the blink attribute
#   expect_position TEXT "X Y"
#   leave_through_credits [SECONDS] [any_size]
#                                       from the main menu to the exit item:
#                                       status 0 and the terminal restored
#   fail MESSAGE                        ends the scenario, showing the screen
#   end_at_exit PID                     the scenario's end ends PID too
#
# Set SUDBINKA to the program (ctest does, and SUDBINKA_JOB_SHELL to the
# job-control helper). With SUDBINKA_SLOW_LINK naming the slow-link relay
# (slow_link.cpp) the program runs behind it, as over ssh to a far machine:
# every byte 300 ms late, the terminal's answers split; program_pid is then
# the relay's, and the relay's log is $work/link.log. A scenario may add
# tmux settings to $work/tmux.conf before start_program. TERM inside the session is tmux-256color unless
# SUDBINKA_TEST_TERM says otherwise. KEEP_WORK=1 keeps the work directory
# (wrapper, stty records, status) for a look after a failure.

set -euo pipefail
export LC_ALL=C.UTF-8  # screen text is UTF-8; string lengths count characters

if [[ -z "${SUDBINKA:-}" || ! -x "$SUDBINKA" ]]; then
    echo "FAIL: SUDBINKA must name the built sudbinka program (got '${SUDBINKA:-}')"
    exit 1
fi
if ! command -v tmux >/dev/null 2>&1; then
    echo "FAIL: tmux is not installed; the real-terminal tests need it (apt-get install tmux)"
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/sudbinka-terminal.XXXXXX")
session=sudbinka

: >"$work/tmux.conf"
tm() { tmux -S "$work/tmux.socket" -f "$work/tmux.conf" "$@"; }

# Every process the scenario starts carries SUDBINKA_TEST_RUN=$work in its
# environment (run.sh sets it), wherever it ends up: a program that outlives
# its terminal has left tmux's tree of processes, and may have left the
# terminal's session too. A process that writes over its own environment
# (a server that sets its title there) is named in $work/end.pids instead
# (end_at_exit PID). This sh snippet ends them all.
end_leftovers="for f in \$(grep -lzxF 'SUDBINKA_TEST_RUN=$work' /proc/[0-9]*/environ 2>/dev/null); do
    p=\${f#/proc/}; kill -KILL \${p%/environ} 2>/dev/null; done
    [ ! -f '$work/end.pids' ] || kill -KILL \$(cat '$work/end.pids') 2>/dev/null; true"
end_at_exit() { echo "$1" >>"$work/end.pids"; }

# The scenario's end, passed or failed, ends everything it started.
cleanup() {
    tm kill-server >/dev/null 2>&1 || true
    sh -c "$end_leftovers"
    [[ -n "${KEEP_WORK:-}" ]] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# A scenario killed outright (a ctest timeout) runs no trap; this watchdog,
# in a session of its own, then ends its tmux server and what it started.
setsid sh -c "while kill -0 $$ 2>/dev/null; do sleep 1; done
    tmux -S '$work/tmux.socket' kill-server 2>/dev/null
    $end_leftovers
    [ -n '${KEEP_WORK:-}' ] || rm -rf '$work'" </dev/null >/dev/null 2>&1 &

screen_text() { tm capture-pane -p -t "$session"; }
screen_colours() { tm capture-pane -e -p -t "$session"; }
cursor_position() { tm display-message -p -t "$session" '#{cursor_x} #{cursor_y}'; }
program_pid() { cat "$work/pid"; }
pane_tty() { tm display-message -p -t "$session" '#{pane_tty}'; }

position_of() {
    local text=$1 row=0 line prefix
    while IFS= read -r line; do
        if [[ "$line" == *"$text"* ]]; then
            prefix=${line%%"$text"*}
            echo "${#prefix} $row"
            return 0
        fi
        row=$((row + 1))
    done < <(screen_text)
    echo "'$text' is not on the screen"
}

expect_position() {
    local got
    got=$(position_of "$1")
    [[ "$got" == "$2" ]] || fail "'$1' is at $got, expected $2"
}

fail() {
    echo "FAIL: $*"
    if tm has-session -t "$session" 2>/dev/null; then
        echo "--- screen ---"
        screen_text || true
        echo "--------------"
    fi
    if [[ -n "${SUDBINKA_SLOW_LINK:-}" && -f "$work/link.log" ]]; then
        echo "--- slow link (SUDBINKA_LINK_SEED repeats its splits) ---"
        cat "$work/link.log"
    fi
    exit 1
}

# The colours in force at the first letter of the first row showing TEXT,
# read from tmux's SGR codes, which carry on from row to row.
style_at() {
    local text=$1 raw plain prefix rest column count code i
    local fg=default bg=default bold="" blink="" reverse=""
    local -a codes
    while IFS= read -r raw; do
        plain=$(sed 's/\x1b\[[0-9;]*m//g' <<<"$raw")
        column=-1
        if [[ "$plain" == *"$text"* ]]; then
            prefix=${plain%%"$text"*}
            column=${#prefix}
        fi
        rest=$raw
        count=0
        while [[ -n "$rest" ]]; do
            if [[ "$rest" =~ ^$'\e'\[([0-9;]*)m ]]; then
                IFS=';' read -r -a codes <<<"${BASH_REMATCH[1]:-0}"
                rest=${rest:${#BASH_REMATCH[0]}}
                for ((i = 0; i < ${#codes[@]}; i++)); do
                    code=${codes[i]:-0}
                    case $code in
                        0) fg=default bg=default bold="" blink="" reverse="" ;;
                        1) bold=" bold" ;;
                        5) blink=" blink" ;;
                        7) reverse=" reverse" ;;
                        22) bold="" ;;
                        25) blink="" ;;
                        27) reverse="" ;;
                        3[0-7]) fg=$((code - 30)) ;;
                        9[0-7]) fg=$((code - 90 + 8)) ;;
                        4[0-7]) bg=$((code - 40)) ;;
                        10[0-7]) bg=$((code - 100 + 8)) ;;
                        39) fg=default ;;
                        49) bg=default ;;
                        38 | 48)
                            local colour
                            if [[ "${codes[i + 1]:-}" == 2 ]]; then
                                printf -v colour '#%02x%02x%02x' "${codes[i + 2]}" \
                                    "${codes[i + 3]}" "${codes[i + 4]}"
                                i=$((i + 4))
                            else
                                colour=${codes[i + 2]}
                                i=$((i + 2))
                            fi
                            if ((code == 38)); then fg=$colour; else bg=$colour; fi
                            ;;
                    esac
                done
                continue
            fi
            if ((count == column)); then
                echo "fg=$fg bg=$bg$bold$blink$reverse"
                return 0
            fi
            rest=${rest:1}
            count=$((count + 1))
        done
    done < <(screen_colours)
    echo "'$text' is not on the screen"
}

expect_style() {
    local got
    got=$(style_at "$1")
    [[ "$got" == "$2" ]] || fail "'$1' shows as '$got', expected '$2'"
}

shows_in_style() { [[ "$(style_at "$1")" == "$2" ]]; }
wait_for_style() {
    wait_until "${3:-20}" "'$1' showing as '$2' (it shows as '$(style_at "$1")')" \
        shows_in_style "$1" "$2"
}

# Shown, and not in the terminal's blink attribute, from one look at the
# screen: a second look could fall in the hidden half of the blink.
shown_without_blink() {
    local style
    style=$(style_at "$1")
    [[ "$style" == fg=* ]] || return 1
    [[ "$style" != *blink* ]] || fail "'$1' is drawn in the terminal's blink attribute"
}

expect_blinking() {
    local round
    for round in 1 2; do
        wait_until "${2:-20}" "'$1' showing (round $round)" shown_without_blink "$1"
        wait_until "${2:-20}" "'$1' hiding (round $round)" not_on_screen "$1"
    done
    wait_until "${2:-20}" "'$1' showing again" on_screen "$1"
}

# Polls until the check succeeds; the check is a command and its arguments.
wait_until() {
    local limit=$1 what=$2
    shift 2
    local deadline=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < deadline)) || fail "$what did not happen within ${limit}s"
        sleep 0.05
    done
}

on_screen() { screen_text | grep -qF -- "$1"; }
not_on_screen() { ! on_screen "$1"; }

wait_for() { wait_until "${2:-20}" "'$1' on the screen" on_screen "$1"; }
wait_for_gone() { wait_until "${2:-20}" "'$1' leaving the screen" not_on_screen "$1"; }

send_keys() { tm send-keys -t "$session" "$@"; }

start_program() {
    local cols=$1 rows=$2
    printf '%s\n' "${3:-exec \"\$SUDBINKA\"}" >"$work/program.sh"
    local run_program='. ./program.sh'
    [[ -z "${SUDBINKA_SLOW_LINK:-}" ]] ||
        run_program="exec \"$SUDBINKA_SLOW_LINK\" link.log sh ./program.sh"
    cat >"$work/run.sh" <<EOF
export TERM=${SUDBINKA_TEST_TERM:-tmux-256color}
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset COLORTERM NO_COLOR
export SUDBINKA='$SUDBINKA' SUDBINKA_JOB_SHELL='${SUDBINKA_JOB_SHELL:-}'
export SUDBINKA_TEST_RUN='$work'
cd '$work'
stty -a >stty.before
sh -c 'echo \$\$ >pid.new && mv pid.new pid && $run_program'
echo \$? >status.new
stty -a >stty.after 2>/dev/null
mv status.new status
exec sleep 100000
EOF
    tm new-session -d -s "$session" -x "$cols" -y "$rows" "sh '$work/run.sh'"
    wait_until 20 "the program starting" test -s "$work/pid"
}

wait_for_exit() {
    wait_until "${1:-20}" "the program ending" test -s "$work/status"
    cat "$work/status"
}

expect_status() {
    local status
    status=$(wait_for_exit "${2:-20}")
    [[ "$status" == "$1" ]] || fail "exit status $status, expected $1"
}

# With "any_size", a window size changed on purpose is not counted.
expect_terminal_restored() {
    local before=$work/stty.before after=$work/stty.after
    if [[ "${1:-}" == any_size ]]; then
        sed 's/rows [0-9]*; columns [0-9]*;//' "$before" >"$work/stty.before.any"
        sed 's/rows [0-9]*; columns [0-9]*;//' "$after" >"$work/stty.after.any"
        before=$work/stty.before.any after=$work/stty.after.any
    fi
    diff -u "$before" "$after" ||
        fail "the terminal modes after the run differ from those before it"
    if [[ -n "${SUDBINKA_SLOW_LINK:-}" ]]; then
        grep -qx "modes restored" "$work/link.log" ||
            fail "behind the slow link, the program's terminal modes were not restored"
        grep -q "^split " "$work/link.log" ||
            fail "the slow link split no answer of the terminal's: the run tested nothing"
    fi
}

# From the main menu, out through "IZLAZAK IZ SUDBINKE": the run must end
# with status 0 and give the terminal back as it found it.
leave_through_credits() {
    send_keys Down Down Down Enter
    expect_status 0 "${1:-20}"
    expect_terminal_restored "${2:-}"
}

# The main menu is ready once its last item is drawn. An intro and a speed
# menu may come first: the intro ends on any key, the speed menu takes Enter
# (its first speed). Each key is sent once, after its screen is fully drawn.
reach_main_menu() {
    local deadline=$((SECONDS + 60))
    until on_screen "IZLAZAK IZ SUDBINKE"; do
        ((SECONDS < deadline)) || fail "the main menu did not appear"
        if on_screen "Pritisnite bilo koju tipku za nastavak!"; then
            send_keys Space
            wait_for_gone "Pritisnite bilo koju tipku za nastavak!"
        elif on_screen "Zvijer od kompjutera"; then
            send_keys Enter
            wait_for_gone "Odaberite brzinu"
        fi
        sleep 0.05
    done
}
