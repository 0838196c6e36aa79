#!/usr/bin/env bash
# The main job: installs what is missing, builds both toolchains and runs the
# most complete thing the program does today under Wine (on Xvfb when there
# is no display): kvdiag reading the program's version resource, and a round
# trip of a sample history through the compressed export container.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" x86_64 i686
build=$root/build/x86_64
work=$build/demo
mkdir -p "$work"
python3 "$root/tools/sample-history.py" 1000 > "$work/history.xml"
"$root/scripts/wine-session.sh" "$build" bash -c '
  set -e
  kvdiag="$WINE $1/bin/kvdiag.exe"
  echo "> kvdiag version"; $kvdiag version > "$2/version.out" 2>&1; cat "$2/version.out"
  echo "> kvdiag pack history.xml remote-widnows.config"
  $kvdiag pack "$2/history.xml" "$2/remote-widnows.config" > "$2/pack.out" 2>&1; cat "$2/pack.out"
  echo "> kvdiag unpack remote-widnows.config history-back.xml"
  $kvdiag unpack "$2/remote-widnows.config" "$2/history-back.xml" > "$2/unpack.out" 2>&1; cat "$2/unpack.out"
  cmp "$2/history.xml" "$2/history-back.xml" && echo "round trip: identical"
' demo "$build" "$work"
