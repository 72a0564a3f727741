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

root=$(mktemp -d "${TMPDIR:-/tmp}/ondrika-keyring-XXXXXX")
trap 'rm -rf "$root"' EXIT INT TERM

mkdir -p "$root/home" "$root/runtime" "$root/cache" "$root/data" "$root/config"
chmod 0700 "$root/runtime"
export HOME="$root/home"
export XDG_RUNTIME_DIR="$root/runtime"
export XDG_CACHE_HOME="$root/cache"
export XDG_DATA_HOME="$root/data"
export XDG_CONFIG_HOME="$root/config"
# Never reach the user's own session or display.
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL

# Unlocking with a password on standard input creates the "login" keyring (the default
# collection) when it does not exist yet.
set +e
dbus-run-session -- sh -c 'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' \
    with-keyring "$@"
status=$?
set -e
exit "$status"
