#!/bin/sh
# Runs a command against a private, unlocked GNOME Keyring on its own D-Bus session bus, with
# HOME and the XDG folders in a temporary folder that is removed afterwards. The command's exit
# status is passed on.
#   with-keyring.sh COMMAND [ARGS...]
set -eu

if [ "$#" -lt 1 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

. "$(dirname "$0")/private-home.sh"

# Unlocking with a password on standard input creates the "login" keyring (the default
# collection) when it does not exist yet.
set +e
dbus-run-session -- sh -c 'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' \
    with-keyring "$@"
status=$?
set -e
exit "$status"
