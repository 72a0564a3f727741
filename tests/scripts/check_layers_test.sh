#!/usr/bin/env bash
# The layer check on tiny trees: a clean stack passes, an upward or sideways include fails
# naming the file, the line and both folders, and a stale "allowed for now" entry fails. A stack
# may name folders by their first two parts ("screens/left"), as the application's does.
set -euo pipefail
check=$(cd "$(dirname "$0")/../../scripts" && pwd)/check-layers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

root=$work/core
expect() {  # expect <name> <exit code> <text the output must hold, or "">
    local name=$1 code=$2 text=$3 output status=0
    output=$("$check" "$root" "$work/layers" 2>&1) || status=$?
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

# Folders named by two parts, under a root whose includes carry its own name.
root=$work/app
mkdir -p "$root/state" "$root/screens/shared" "$root/screens/left" "$root/screens/right" "$root/views"
printf 'state\nscreens/shared\nscreens/left screens/right\nviews\n' >"$work/layers"
printf '#pragma once\n' >"$root/state/s.h"
printf '#include "app/state/s.h"\n' >"$root/screens/shared/base.h"
printf '#include "app/screens/shared/base.h"\n#include "core/top/t.h"\n' >"$root/screens/left/l.cpp"
printf '#include "app/screens/shared/base.h"\n' >"$root/screens/right/r.cpp"
printf '#include "app/screens/left/l.h"\n#include "app/screens/right/r.h"\n' >"$root/views/v.cpp"
expect "two-part folders: a clean stack passes" 0 ""

printf '#include "app/screens/right/r.h"\n' >"$root/screens/left/l.cpp"
expect "two-part siblings may not see each other" 1 \
    "app/screens/left/l.cpp:1: screens/left includes app/screens/right/r.h: screens/left reaches sideways to its sibling screens/right"

printf '#include "app/screens/shared/base.h"\n' >"$root/screens/left/l.cpp"
printf '#include "app/screens/left/l.h"\n' >"$root/state/s.h"
expect "the state may not reach a screen's folder" 1 "state reaches up to screens/left"

printf '#pragma once\n' >"$root/state/s.h"
mkdir -p "$root/screens/other"
printf '#include "app/state/s.h"\n' >"$root/screens/other/o.h"
expect "a two-part folder missing from the stack fails" 1 "folder screens/other is not in the stack"

[ "$failures" -eq 0 ]
