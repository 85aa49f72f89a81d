#!/usr/bin/env bash
# The terminal's own background, as the terminal gives it when the program
# asks (tmux answers with its window style's colour): on a dark one the
# credits' handle, white on the terminal's own background, is white; on a
# light one it is the terminal's own foreground in bold, which shows there.
source "$(dirname "$0")/../lib.sh"

for theme in "#1e1e1e fg=231 bg=default" "#ffffdd fg=default bg=default bold"; do
    background=${theme%% *}
    handle=${theme#* }
    tm kill-server 2>/dev/null || true
    rm -f "$work/pid" "$work/status" "$work/stty.before" "$work/stty.after" "$work/link.log"
    echo "set -g window-style 'bg=$background'" >"$work/tmux.conf"
    start_program 80 25
    reach_main_menu
    leave_through_credits
    expect_style "GrUmBaLo" "$handle"
    if [[ -n "${SUDBINKA_SLOW_LINK:-}" ]]; then
        # The width probe was made: a cursor position asked before and after.
        [[ $(grep -cx "asked for the cursor position" "$work/link.log") == 2 ]] ||
            fail "the width probe was not made: $(cat "$work/link.log")"
    fi
done
echo "PASS"
