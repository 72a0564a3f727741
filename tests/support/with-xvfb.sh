#!/bin/sh
# Runs a command on a virtual X server of its own, one screen of the given size, and stops the
# server afterwards. The server picks a free display number itself and says which (-displayfd):
# `xvfb-run -a` picks the number first and starts the server after, so two sessions started at
# once may take the same number, and one command then talks to the other's server until that one
# ends. Only local clients can connect. The command's exit status is passed on.
#   with-xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
set -eu

if [ "$#" -lt 2 ]; then
    echo "usage: $0 WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]" >&2
    exit 2
fi
screen=$1
shift

root=$(mktemp -d)
server=
stop() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$root"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$root/display" 2>"$root/server.err" &
server=$!
number=
for _ in $(seq 1 200); do
    # The number is ready once its line is complete.
    if [ "$(wc -l <"$root/display")" -ge 1 ]; then
        number=$(tr -dc '0-9' <"$root/display")
        break
    fi
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$number" ]; then
    echo "with-xvfb.sh: the virtual X server did not start: $(cat "$root/server.err")" >&2
    exit 1
fi

set +e
DISPLAY=":$number" "$@"
status=$?
set -e
exit "$status"
