#!/usr/bin/env bash
# Players over ssh: Debian's OpenSSH server on 127.0.0.1 runs the program as
# the forced command of the user who runs the test (sshd.sh says how). One
# player goes from the intro to the closing credits through Debian's ssh
# client in tmux, and gets the terminal back as it was. Then a hundred
# players at once reach the main menu, answer a key, and are dropped at once
# (their clients killed): the server must end every program, through the
# hang-up of its terminal, within the limit. The figures this run makes are
# printed (bench/ssh_sessions.py).
#
# SUDBINKA_SSH_SESSIONS sets the number of players at once (default 100).
source "$(dirname "$0")/../terminal/lib.sh"
source "$(dirname "$0")/sshd.sh"
here=$(cd "$(dirname "$0")" && pwd)

trap 'stop_sshd; cleanup' EXIT
mkdir "$work/sshd"
start_sshd "$work/sshd" "$SUDBINKA" "$work"
# The server writes its title over its environment, and with it the tag.
end_at_exit "$(sshd_pid)"

start_program 80 25 "exec $(printf '%q ' "${ssh_command[@]}")"
wait_for "Pritisnite bilo koju tipku za nastavak!" 60
reach_main_menu
leave_through_credits 60
on_screen "| S U D B I N K A |" || fail "the credits are not left on the screen"
on_screen "Version: 1.1 b" || fail "the credits' version line is not on the screen"
# The session's program ended with its connection.
wait_until 20 "the single session's program ending" \
    sh -c "! grep -lzxF 'SUDBINKA_TEST_RUN=$work' /proc/[0-9]*/environ 2>/dev/null |
        while read -r f; do readlink \"\${f%/environ}/exe\"; done | grep -qxF '$(realpath "$SUDBINKA")'"

# Tagged like the rest, so that a run ended from outside ends the clients too.
SUDBINKA_TEST_RUN=$work python3 "$here/../../bench/ssh_sessions.py" --sessions "${SUDBINKA_SSH_SESSIONS:-100}" \
    --program "$SUDBINKA" --tag "$work" --server "$(sshd_pid)" -- "${ssh_command[@]}" </dev/null ||
    fail "the sessions over ssh"
echo "PASS"
