#!/usr/bin/env bash
# A connection attempt with the module cached and with a cold cache, split
# into HTTP exchanges and the launcher's own work; and the MD5 check beside
# md5sum on the same 8 MiB file, in the same run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" x86_64 >/dev/null
work=$(mktemp -d /tmp/kv-attempt-bench.XXXXXX)
out=$work/attempt.txt
KV_WINE_DIR=${KV_WINE_DIR:-$root/build/x86_64/wine-bench} \
  "$root/scripts/wine-session.sh" --isolated "$root/build/x86_64" \
  bash -c '"$WINE" "$1" "Z:${2//\//\\}" > "$3" 2>&1' bench "$root/build/x86_64/bin/AttemptBench.exe" "$work/served" "$out" \
  || { cat "$out"; exit 1; }
grep -v '^md5\.module:' "$out"
module=$(sed -n 's/^md5\.module: //p' "$out" | tr -d '\r')
ours=$(sed -n 's/^md5\.rate: \([0-9.]*\).*/\1/p' "$out")
python3 - "$module" "$ours" <<'PY'
import os, subprocess, sys, time
path, ours = sys.argv[1], float(sys.argv[2])
size = os.path.getsize(path)
rates = []
for _ in range(5):
    start = time.perf_counter()
    subprocess.run(["md5sum", path], check=True, stdout=subprocess.DEVNULL)
    rates.append(size / 1048576 / (time.perf_counter() - start))
reference = sorted(rates)[len(rates) // 2]
ratio = ours / reference
print("md5sum on the same file: %.1f MiB/s (median of 5, process start included)" % reference)
print("MD5 check / md5sum: %.2f (goal: at least 0.5): %s" % (ratio, "met" if ratio >= 0.5 else "NOT met"))
PY
rm -rf "$work"
