# Sourced by the scripts that run a command on a private D-Bus session: gives the command a
# temporary HOME and XDG folders (removed on exit, kept in $root for the caller) and keeps it away
# from the user's own session and display.
root=$(mktemp -d "${TMPDIR:-/tmp}/ondrika-session-XXXXXX")
trap 'rm -rf "$root"' EXIT INT TERM

mkdir -p "$root/home" "$root/runtime" "$root/cache" "$root/data" "$root/config"
chmod 0700 "$root/runtime"
export HOME="$root/home"
export XDG_RUNTIME_DIR="$root/runtime"
export XDG_CACHE_HOME="$root/cache"
export XDG_DATA_HOME="$root/data"
export XDG_CONFIG_HOME="$root/config"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL
