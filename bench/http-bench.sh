#!/usr/bin/env bash
# Module downloads of 8 MiB and 64 MiB over loopback from the stand-in
# recorder: HttpClient with Content-Length and chunked bodies beside a bare
# select+recv(4096) Winsock loop in the same Wine process and run, and curl
# (native Linux) on the same files for reference.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/x86_64

if [ "${1:-}" != "--inside" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
  flock /tmp/kavrilone-build.lock cmake --build "$build" --target HttpBench -j2 >/dev/null
  work=$(mktemp -d /tmp/kv-http-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/modules"
  for size in 8 64; do
    head -c $((size * 1048576)) /dev/urandom > "$work/modules/bench-$size.bin"
    ln "$work/modules/bench-$size.bin" "$work/modules/bench-$size-chunked.bin"
  done
  # The whole run in an isolated session: loopback only.
  KV_WINE_DIR=${KV_WINE_DIR:-$build/wine-bench} \
    "$root/scripts/wine-session.sh" --isolated "$build" bash "$0" --inside "$work"
  exit
fi

work=$2
python3 "$root/tools/recorder-sim/recorder_sim.py" --port-file "$work/port" --token "bench$$" \
  --modules "$work/modules" --user bench:bench --lifetime 900 \
  --fault /bench-8-chunked.bin=chunked --fault /bench-64-chunked.bin=chunked &
sim=$!
port=""
trap 'curl -s -X POST "http://127.0.0.1:$port/.control/bench$$/stop" >/dev/null 2>&1 || kill "$sim" 2>/dev/null' EXIT
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")

md5_8=$(md5sum < "$work/modules/bench-8.bin" | cut -d' ' -f1)
md5_64=$(md5sum < "$work/modules/bench-64.bin" | cut -d' ' -f1)
out=$work/http-bench.txt
"$WINE" "$build/bin/HttpBench.exe" "$port" bench bench "$md5_8" "$md5_64" > "$out" 2>&1 || { cat "$out"; exit 1; }
tr -d '\r' < "$out"

echo "reference, curl (native, not under Wine), median of 3:"
for size in 8 64; do
  for path in "bench-$size.bin" "bench-$size-chunked.bin"; do
    speeds=()
    for _ in 1 2 3; do
      speeds+=("$(curl -s -u bench:bench -o /dev/null -w '%{speed_download}' "http://127.0.0.1:$port/$path")")
    done
    printf '  %-22s %7.1f MiB/s\n' "$path" \
      "$(printf '%s\n' "${speeds[@]}" | sort -n | sed -n 2p | awk '{print $1 / 1048576}')"
  done
done
