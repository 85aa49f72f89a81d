#!/usr/bin/env bash
# The terminal goes away under the program. With SIGHUP ignored (as under
# nohup) only the end of its input tells it so: it ends at once with status
# 129 instead of waiting or spinning.
source "$(dirname "$0")/../lib.sh"

start_program 80 25 'trap "" HUP; "$SUDBINKA"; echo $? >hangup.status; exit 0'
reach_main_menu
pid=$(program_pid)
tm kill-server
status_file=$work/hangup.status
wait_until 20 "the program ending" test -s "$status_file"
status=$(cat "$status_file")
[[ "$status" == 129 ]] || fail "status $status after the terminal went away, expected 129"
echo "PASS"
