#!/bin/sh
# Runs a test program as a user other than root: as nobody (65534) when
# started by root, else as the user who started it. The network tests must
# pass (or skip, saying why) for a user without privileges too.
set -e
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
    home=$(mktemp -d)
    chown 65534 "$home"
    status=0
    HOME="$home" setpriv --reuid=65534 --regid=65534 --clear-groups "$@" || status=$?
    rm -rf "$home"
    exit $status
fi
exec "$@"
