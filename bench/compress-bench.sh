#!/usr/bin/env bash
# Export/import of a 1,000-record history through the compressed container:
# the encoder window sized to the input beside the full 128 MiB dictionary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" x86_64 >/dev/null
out=$(mktemp)
KV_WINE_DIR=${KV_WINE_DIR:-$root/build/x86_64/wine-bench} \
  "$root/scripts/wine-session.sh" --isolated "$root/build/x86_64" \
  bash -c '"$WINE" "$1" > "$2" 2>&1' bench "$root/build/x86_64/bin/CompressBench.exe" "$out"
cat "$out"
rm -f "$out"
