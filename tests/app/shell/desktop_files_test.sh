#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo as they are kept in the sources pass the Debian
# tools made to check them:
#   desktop_files_test.sh FOLDER
# desktop-file-validate (desktop-file-utils) for the entry, `appstreamcli validate` (appstream)
# for the metainfo, without the network. AppStream 0.16 takes a component id of two parts
# ("app.ondrika", the reversed domain ondrika.app) for one that is not a reverse domain name and
# warns; that one finding is lowered to a note, every other finding fails.
set -euo pipefail
folder=$1
desktop-file-validate "$folder/app.ondrika.desktop"
appstreamcli validate --no-net --pedantic --override=cid-desktopapp-is-not-rdns=info "$folder/app.ondrika.metainfo.xml"
echo "ok"
