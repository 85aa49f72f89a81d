#!/usr/bin/env bash
# The program served over ssh to many players at once: Debian's OpenSSH
# server on 127.0.0.1 with the program as its forced command
# (tests/ssh/sshd.sh), and bench/ssh_sessions.py driving the clients; prints
# its table.
#
#   bench/ssh.sh PROGRAM [SESSIONS]      (default 100 sessions)
set -euo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "${1:?usage: bench/ssh.sh PROGRAM [SESSIONS]}")
sessions=${2:-100}
source tests/ssh/sshd.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/sudbinka-ssh.XXXXXX")
trap 'stop_sshd; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
start_sshd "$work" "$program" "$work"
python3 bench/ssh_sessions.py --sessions "$sessions" --program "$program" --tag "$work" \
    --server "$(sshd_pid)" -- "${ssh_command[@]}" </dev/null
