#!/usr/bin/env bash
# The fake world program: it says when it is ready, writes the endpoints file the application
# reads (every service on loopback), answers from its fixtures, and removes the file on SIGTERM.
set -euo pipefail
program=$1
work=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkfifo "$work/out"
"$program" --endpoints "$work/endpoints.json" >"$work/out" 2>"$work/err" &
pid=$!
exec 3<"$work/out"
read -r -t 30 ready <&3 || fail "no ready line: $(cat "$work/err")"
grep -qF "\"endpoints\":\"$work/endpoints.json\"" <<<"$ready" || fail "ready line: $ready"
grep -qE '"ai":"http://127\.0\.0\.1:[0-9]+"' <<<"$ready" || fail "no AI address: $ready"

[ -s "$work/endpoints.json" ] || fail "no endpoints file"
for name in polymarketGamma polymarketData polymarketClob kalshiAPI polymarketUSGateway newsSearch \
    articleSearch binanceAPI coinbaseAPI; do
    grep -qE "\"$name\": \"http://127\.0\.0\.1:[0-9]+" "$work/endpoints.json" || fail "$name is not on loopback"
done
if grep -qvE '^[{}]$|"http://127\.0\.0\.1:[0-9]+' "$work/endpoints.json"; then
    fail "an address off loopback: $(cat "$work/endpoints.json")"
fi

kill -TERM "$pid"
wait "$pid" || fail "exit status $?"
pid=
[ ! -e "$work/endpoints.json" ] || fail "the endpoints file stayed"
echo "ok: fake world started, named its services and stopped"
