#!/bin/sh
# Runs a command on a virtual X server of its own, one screen of the given size, and stops the
# server afterwards. The server picks a free display number itself and says which (-displayfd):
# `xvfb-run -a` picks the number first and starts the server after, so two sessions started at
# once may take the same number, and one command then talks to the other's server until that one
# ends. Only local clients can connect. The server never resets: an X server by default starts
# afresh each time its last client leaves, and a client that connects while it does so is turned
# away ("unable to open display"), as when a session's programs start one after another. The
# command's exit status is passed on.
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
refused=
stop() {
    for pid in $refused; do kill "$pid" 2>/dev/null || true; done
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

# Starts a server; true once it has said its display number and a client has connected to it.
start_server() {
    : >"$root/display"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$root/display" 2>"$root/server.err" &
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
    [ -n "$number" ] || return 1
    # A display a server took has been seen to turn clients away from the start, on a busy machine
    # where other sessions' servers come and go: the first client has to get in.
    for _ in $(seq 1 50); do
        xdpyinfo -display ":$number" >/dev/null 2>&1 && return 0
        kill -0 "$server" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# A server that turned its client away is kept until another has started, so that the next one
# takes another display number.
started=
for _ in 1 2 3; do
    if start_server; then
        started=1
        break
    fi
    refused="$refused $server"
    server=
done
# Once reaped, their ids are free for other processes to take: they are not signalled again.
for pid in $refused; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done
refused=
if [ -z "$started" ]; then
    echo "with-xvfb.sh: no virtual X server took clients: $(cat "$root/server.err")" >&2
    exit 1
fi

set +e
DISPLAY=":$number" "$@"
status=$?
set -e
exit "$status"
