#!/usr/bin/env bash
# `make install` into a temporary prefix, and the program run from there:
#   install_test.sh BUILD_DIR FAKE_WORLD FIXTURE_FOLDER
# The install puts the program in <prefix>/bin, the desktop entry (naming that program) in
# share/applications, the brand mark in the hicolor theme (the scalable SVG and each bitmap size,
# of its own size) and the metainfo in share/metainfo; the installed entry and metainfo pass the
# Debian tools that check them. The installed program then renders its snapshot set off screen
# against the fake world, loading its QML from itself: nothing from the build folder.
set -euo pipefail

build=$(cd "$1" && pwd)
world=$2
fixture=$3

. "$(dirname "$0")/../support/program_world.sh"
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" > "$work/install.out" || fail "the install failed: $(cat "$work/install.out")"

[ -x "$prefix/bin/ondrika" ] || fail "no program in $prefix/bin"
entry="$prefix/share/applications/app.ondrika.desktop"
metainfo="$prefix/share/metainfo/app.ondrika.metainfo.xml"
[ -f "$entry" ] || fail "no desktop entry"
[ -f "$metainfo" ] || fail "no metainfo"
grep -qx "Exec=$prefix/bin/ondrika" "$entry" || fail "the entry does not start the installed program: $(grep Exec "$entry")"
grep -qx "Icon=app.ondrika" "$entry" || fail "the entry names another icon"
desktop-file-validate "$entry"
appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info "$metainfo" > "$work/appstream.out" ||
    fail "the installed metainfo: $(cat "$work/appstream.out")"

icons="$prefix/share/icons/hicolor"
head -c 200 "$icons/scalable/apps/app.ondrika.svg" | grep -q '<svg' || fail "no scalable icon"
for side in 16 22 24 32 48 64 128 256 512; do
    png="$icons/${side}x${side}/apps/app.ondrika.png"
    [ -f "$png" ] || fail "no ${side}x${side} icon"
    size=$(identify -format '%wx%h' "$png")
    [ "$size" = "${side}x${side}" ] || fail "the ${side}x${side} icon is $size"
done
# Nothing but those files.
count=$(find "$prefix" -type f | wc -l)
[ "$count" -eq 13 ] || fail "unexpected files: $(find "$prefix" -type f)"

# The installed program, from another folder, with the QML engine telling where it imports from.
# Its time limit only guards against a hang (a sanitizer build beside other loads takes minutes).
start_world "$world"
mkdir -p "$work/data" "$work/snap" "$work/home" "$work/elsewhere"
cp "$fixture"/*.json "$work/data"/
rm -f "$work/data/keychain.json"
set +e
(cd "$work/elsewhere" && HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" QT_QPA_PLATFORM=offscreen \
    GSETTINGS_BACKEND=memory QML_IMPORT_TRACE=1 ONDRIKA_DATA_DIR="$work/data" ONDRIKA_ENDPOINTS="$work/endpoints.json" \
    ONDRIKA_SNAPSHOTS="$work/snap" timeout 300 "$prefix/bin/ondrika" > "$work/out" 2> "$work/err")
status=$?
set -e
[ "$status" -eq 0 ] || fail "the installed program ended with $status: $(tail -20 "$work/err")"
[ -s "$work/snap/buy.png" ] || fail "the installed program wrote no snapshots: $(grep snapshots "$work/err")"
if grep -F "$build" "$work/err" > "$work/from-build"; then
    fail "the installed program read from the build folder: $(head -5 "$work/from-build")"
fi
echo "ok"
