#!/bin/sh
# Runs a test program on the display ($DISPLAY) under a window manager
# (openbox), as a user's desktop runs the program: windows get frames whose
# sizes the toolkit learns late, stacking and focus follow the manager's
# rules. Fails when the window manager cannot start.
set -u
if ! command -v openbox >/dev/null 2>&1; then
    echo "with_window_manager.sh: openbox is not installed (./scripts/ostrelva-dev deps)" >&2
    exit 1
fi
work=$(mktemp -d)
openbox --sm-disable --startup "touch $work/ready" >"$work/log" 2>&1 &
wm=$!
# A loaded machine may take a while to start it: a minute by the clock.
give_up=$(($(date +%s) + 60))
while [ ! -e "$work/ready" ]; do
    if [ "$(date +%s)" -gt "$give_up" ] || ! kill -0 $wm 2>/dev/null; then
        echo "with_window_manager.sh: openbox did not start:" >&2
        cat "$work/log" >&2
        kill $wm 2>/dev/null
        rm -rf "$work"
        exit 1
    fi
    sleep 0.1
done
status=0
"$@" || status=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
rm -rf "$work"
exit $status
