#!/usr/bin/env bash
# Configures and builds the given toolchains (default: both) into build/<arch>.
#   scripts/build.sh [x86_64] [i686]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(x86_64 i686)
jobs=$(nproc 2>/dev/null || echo 2)
# One build at a time on this machine: concurrent builds only fight for cores.
exec 7>/tmp/kavrilone-build.lock
flock 7
for arch in "${arches[@]}"; do
  start=$SECONDS
  cmake -S "$root" -B "$root/build/$arch" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build/$arch" -j"$jobs"
  echo "build $arch: $((SECONDS - start)) s"
done
