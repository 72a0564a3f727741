#!/bin/sh
# Runs a command on a private D-Bus session bus of its own, with HOME and the XDG folders in a
# temporary folder that is removed afterwards. The bus knows no service folders, so nothing
# installed on the machine (a notification daemon, a keyring) is started on demand: only what the
# command starts answers there. ONDRIKA_PRIVATE_BUS=1 tells the command that it is safe to talk to
# the bus. The command's exit status is passed on.
#   with-session-bus.sh COMMAND [ARGS...]
set -eu

if [ "$#" -lt 1 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

. "$(dirname "$0")/private-home.sh"

cat >"$root/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$root/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
export ONDRIKA_PRIVATE_BUS=1

set +e
dbus-run-session --config-file="$root/session.conf" -- "$@"
status=$?
set -e
exit "$status"
