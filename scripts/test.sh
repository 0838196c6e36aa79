#!/usr/bin/env bash
# Installs what is missing, builds both toolchains and runs every test under
# Wine in an isolated session (private network namespace, Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
start=$SECONDS
"$root/scripts/install-deps.sh"
echo "install: $((SECONDS - start)) s"
"$root/scripts/build.sh" x86_64 i686
start=$SECONDS
"$root/scripts/wine-session.sh" --isolated "$root/build/x86_64" \
  ctest --test-dir "$root/build/x86_64" --output-on-failure -j2 "$@"
echo "tests: $((SECONDS - start)) s"
