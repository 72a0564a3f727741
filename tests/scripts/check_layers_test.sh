#!/usr/bin/env bash
# The layer check on tiny trees: a clean stack passes, an upward or sideways include fails
# naming the file, the line and both folders, and a stale "allowed for now" entry fails.
set -euo pipefail
check=$(cd "$(dirname "$0")/../../scripts" && pwd)/check-layers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() {  # expect <name> <exit code> <text the output must hold, or "">
    local name=$1 code=$2 text=$3 output status=0
    output=$("$check" "$work/core" "$work/layers" 2>&1) || status=$?
    if [ "$status" -ne "$code" ] || { [ -n "$text" ] && ! grep -qF -- "$text" <<<"$output"; }; then
        echo "FAIL: $name (exit $status)"; echo "$output"; failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

mkdir -p "$work/core/low" "$work/core/left" "$work/core/right" "$work/core/top"
printf 'low\nleft right\ntop\n' >"$work/layers"
printf '#pragma once\n' >"$work/core/low/base.h"
printf '#include "core/low/base.h"\n' >"$work/core/left/l.h"
printf '#include "core/low/base.h"\n' >"$work/core/right/r.h"
printf '#include "core/left/l.h"\n#include "core/right/r.h"\n' >"$work/core/top/t.cpp"
expect "a clean stack passes" 0 ""

printf '#pragma once\n#include <vector>\n#include "core/top/t.h"\n' >"$work/core/low/base.h"
expect "an upward include fails naming file, line and folders" 1 \
    "core/low/base.h:3: low includes core/top/t.h: low reaches up to top"

printf '#pragma once\n' >"$work/core/low/base.h"
printf '#include "core/right/r.h"\n' >"$work/core/left/l.h"
expect "siblings may not see each other" 1 "left reaches sideways to its sibling right"

printf 'low\nleft right\ntop\nallow core/left/l.h core/right/r.h\n' >"$work/layers"
expect "an allowed include passes" 0 ""

printf '#include "core/low/base.h"\n' >"$work/core/left/l.h"
expect "an allowance no longer needed fails" 1 "no longer needed"

printf 'low\nleft right\n' >"$work/layers"
expect "a folder missing from the stack fails" 1 "folder top is not in the stack"

[ "$failures" -eq 0 ]
