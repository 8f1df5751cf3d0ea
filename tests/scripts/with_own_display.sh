#!/bin/sh
# Runs a GUI test program on an X server of its own (Xvfb, 1280x1024, 24-bit
# colour), so that CTest can run several GUI programs side by side: each reads
# back what it drew from its own screen and takes the keyboard and pointer of
# its own server. The server picks a free display number itself (-displayfd),
# so programs started at the same moment never race for one, listens on no
# TCP port and admits only clients with the cookie made here; the program
# gets a home folder of its own. The server is stopped
# when the program ends; the program's exit status is returned.
set -u
if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xauth >/dev/null 2>&1; then
    echo "with_own_display.sh: Xvfb or xauth is not installed (./scripts/ostrelva-dev deps)" >&2
    exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrelva-display.XXXXXX")
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The server loads every cookie of its authority file, whatever display it is
# written for; the client's file is written once the number is known.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$work/server" add :0 . "$cookie" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -auth "$work/server" \
    3>"$work/display" >"$work/log" 2>&1 &
server=$!
# A loaded machine may take a while to start it: a minute by the clock.
give_up=$(($(date +%s) + 60))
while ! grep -q '[0-9]' "$work/display" 2>/dev/null; do
    if [ "$(date +%s)" -gt "$give_up" ] || ! kill -0 "$server" 2>/dev/null; then
        echo "with_own_display.sh: Xvfb did not start:" >&2
        cat "$work/log" >&2
        exit 1
    fi
    sleep 0.1
done
number=$(tr -dc '0-9' <"$work/display")
XAUTHORITY="$work/client"
export XAUTHORITY
xauth -q add ":$number" . "$cookie" || exit 1
DISPLAY=":$number"
export DISPLAY
# A home of its own too: what the toolkit and the program keep there
# (settings, recent files) is not shared with the programs running beside it.
mkdir "$work/home"
HOME="$work/home"
export HOME
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
# The toolkit's own settings (the file chooser's) stay in memory: there is
# no session bus here, and dconf would try to start one from inside the
# program (a failed dbus-launch came just before a toolkit critical in the
# first second of a shell_tests shard, twice).
GSETTINGS_BACKEND=memory
export GSETTINGS_BACKEND

status=0
"$@" || status=$?
exit $status
