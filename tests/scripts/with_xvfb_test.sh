#!/usr/bin/env bash
# The virtual X server of tests/support/with-xvfb.sh: the command finds it in DISPLAY, what one
# client leaves on the server is still there for the next (the server does not start afresh
# between the programs of one session), and the command's exit status comes back.
set -euo pipefail
run=$(cd "$(dirname "$0")/../support" && pwd)/with-xvfb.sh
failures=0
check() {  # check <name> <expected> <actual>
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAIL: $1: expected [$2], got [$3]"
        failures=$((failures + 1))
    fi
}

session='xprop -root -f ONDRIKA_MARK 8s -set ONDRIKA_MARK kept && xprop -root ONDRIKA_MARK && echo "$DISPLAY"'
output=$("$run" 320x200x24 sh -c "$session" 2>&1) || true
check "a second client finds what the first left on the server" 'ONDRIKA_MARK(STRING) = "kept"' \
    "$(sed -n 1p <<<"$output")"
check "the command is told the display" ":" "$(sed -n 2p <<<"$output" | cut -c1)"

status=0
"$run" 320x200x24 sh -c 'exit 3' || status=$?
check "the command's exit status comes back" 3 "$status"

[ "$failures" -eq 0 ]
