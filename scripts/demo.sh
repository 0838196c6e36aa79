#!/usr/bin/env bash
# The main job: installs what is missing, builds both toolchains, starts the
# stand-in recorder on 127.0.0.1 serving the reference viewer module, and
# runs one connection attempt after another under Wine (on Xvfb when there
# is no display): by address, and by device UID through the stand-in
# peer-to-peer kit. Each attempt logs in, reads the manifest, checks and
# caches the module, loads it and hosts it in a window for a few seconds; a
# picture of the window is saved.
#   DEMO_SECONDS=N   how long each module runs (default 6)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" x86_64 i686
build=$root/build/x86_64
work=$build/demo
rm -rf "$work"
mkdir -p "$work/served"
cp "$build/bin/ReferenceViewer.dll" "$work/served/"

rm -f "$work/recorder.port"
python3 "$root/tools/recorder-sim/recorder_sim.py" --port-file "$work/recorder.port" \
  --user admin:1234 --modules "$work/served" --name "Lobby DVR" --kavrilone-version 1.4.0.2 \
  --lifetime 900 >"$work/recorder.log" 2>&1 &
recorder=$!
trap 'kill $recorder 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/recorder.port" ] && break; sleep 0.1; done
port=$(cat "$work/recorder.port")
echo "stand-in recorder: http://127.0.0.1:$port/ (user admin, password 1234)"
uid=KVRLSTANDINDVR01111A
echo "$uid 127.0.0.1 $port" > "$work/tunnel-kit-sim.txt"

"$root/scripts/wine-session.sh" "$build" bash -c '
  set -u
  bin=$1 work=$2 port=$3 uid=$4 seconds=$5
  winpath() { echo "Z:${1//\//\\}"; }
  run() {
    echo "> kvdiag $*"
    "$WINE" "$bin/kvdiag.exe" "$@" > "$work/out.txt" 2>&1
    local status=$?
    cat "$work/out.txt"
    return $status
  }
  run version || exit 1
  run brief 127.0.0.1 "$port" || exit 1
  run manifest 127.0.0.1 "$port" admin 1234 || exit 1
  run attempt 127.0.0.1 "$port" admin 1234 --seconds "$seconds" \
    --screenshot "$(winpath "$work/attempt.png")" || exit 1
  TUNNEL_KIT_SIM_MAP=$(winpath "$work/tunnel-kit-sim.txt") run attempt "$uid" 80 admin 1234 --seconds 2 \
    --tunnel-kit "$(winpath "$bin/tunnel-kit-sim/P2PTunnelAPIs.dll")" || exit 1
  run attempt 127.0.0.1 "$port" admin wrong --seconds 1
  echo "(a wrong password: LaunchError code 4 with the attempts left, as the recorder counts them)"
' demo "$build/bin" "$work" "$port" "$uid" "${DEMO_SECONDS:-6}"
echo "picture of the hosted module: $work/attempt.png"
