#!/usr/bin/env bash
# XML parse and write, documents per second: the program's XML tree over
# MSXML 3.0 (under Wine here) beside Python's xml.etree on the same two
# documents (a 200 KiB preference file, a 1 KiB WS-Discovery datagram),
# measured one right after the other in this run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/x86_64
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
flock /tmp/kavrilone-build.lock cmake --build "$build" --target XmlBench -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KV_WINE_DIR=${KV_WINE_DIR:-$build/wine-bench} \
  "$root/scripts/wine-session.sh" --isolated "$build" \
  bash -c '"$WINE" "$1" "$2" > "$3" 2>&1' bench "$build/bin/XmlBench.exe" "Z:$work" "$work/msxml.txt" || { cat "$work/msxml.txt"; exit 1; }
python3 "$root/bench/xml_bench.py" "$work" > "$work/etree.txt"

python3 - "$work/msxml.txt" "$work/etree.txt" <<'EOF'
import sys
figures, sizes = {}, {}
for path in sys.argv[1:]:
    for line in open(path):
        words = line.split()
        if len(words) == 4 and words[:2] == ["xml-bench", "size"]:
            sizes[words[2]] = int(words[3])
        elif len(words) == 5 and words[0] == "xml-bench":
            figures[(words[1], words[2], words[3])] = float(words[4])
print(f"{'document':<24}{'operation':<12}{'tree over MSXML':>16}{'xml.etree':>12}{'ratio':>8}")
for document in ("preference", "datagram"):
    label = f"{document} ({sizes[document]} B)"
    for operation in ("parse", "serialise", "round-trip"):
        ours = figures[("msxml", document, operation)]
        anchor = figures[("etree", document, operation)]
        print(f"{label:<24}{operation:<12}{ours:>12.1f} /s{anchor:>10.1f} /s{ours / anchor:>8.2f}")
    alone = figures[("parser-only", document, "parse")]
    print(f"{'':<24}{'(MSXML load alone, no tree: ' + format(alone, '.1f') + ' /s)'}")
print("documents per second; ratio = tree over MSXML (Wine 8) / Python xml.etree, same run")
EOF
