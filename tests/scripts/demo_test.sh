#!/usr/bin/env bash
# `make demo` says it runs with no network: the whole demo (the fake world and the program on the
# sample folder) runs for a while off screen, every connection it opens is watched, and none may
# leave this computer, nor ask the system's resolver for a name (a query to port 53 on any address).
#   demo_test.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-10}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
group=
cleanup() {
    if [ -n "$group" ]; then kill -TERM -- "-$group" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Its own session, so that the demo's processes (the script, the world and the program) end together.
env HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" QT_QPA_PLATFORM=offscreen GSETTINGS_BACKEND=memory \
    setsid strace -f -qq -e trace=connect,sendto,sendmsg -o "$work/calls" "$root/scripts/demo" "$build" \
    > "$work/out" 2>&1 &
group=$!
for _ in $(seq 1 100); do grep -q "demo: the fake world answers" "$work/out" 2>/dev/null && break; sleep 0.1; done
grep -q "demo: the fake world answers" "$work/out" || fail "the demo did not start: $(cat "$work/out")"
sleep "$seconds"
kill -0 "$group" 2>/dev/null || fail "the demo ended early: $(tail -20 "$work/out")"
kill -TERM -- "-$group"
wait "$group" 2>/dev/null || true
group=

# Addresses the demo connected or sent to. Loopback only, and no name lookups.
grep -oE 'sa_family=AF_INET6?, sin6?_port=htons\([0-9]+\)[^}]*' "$work/calls" | sort -u > "$work/addresses" || true
[ -s "$work/addresses" ] || fail "no connection seen at all; the watch is broken: $(head -5 "$work/calls")"
outside=$(grep -vE 'inet_addr\("127\.[0-9.]+"\)|inet_pton\(AF_INET6, "::1"' "$work/addresses" || true)
[ -z "$outside" ] || fail "the demo reached outside this computer: $outside"
lookups=$(grep -E 'port=htons\(53\)' "$work/addresses" || true)
[ -z "$lookups" ] || fail "the demo asked the resolver for a name: $lookups"
# Nor through systemd-resolved's local socket. (The name service cache's socket is not counted: the
# C library asks it for the user's own entry too.)
local_lookups=$(grep -E 'sun_path="/run/systemd/resolve' "$work/calls" || true)
[ -z "$local_lookups" ] || fail "the demo asked the resolver for a name: $local_lookups"
echo "ok: the demo ran ${seconds} s and every connection stayed on this computer ($(wc -l < "$work/addresses") addresses)"
