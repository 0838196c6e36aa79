#!/usr/bin/env bash
# Runs a command inside a Wine session for one build tree:
#   scripts/wine-session.sh [--isolated] <build-dir> <command> [args...]
#
# The session owns a dedicated prefix in <build-dir>/wine (created once, with
# the fonts the tests and GDI+ need and Wine's virtual desktop), a persistent
# wineserver that is stopped at the end, and an Xvfb display when --isolated
# is given or no DISPLAY is set. With --isolated the whole session runs in a
# private network namespace that has nothing but loopback, so no test can
# reach a real network; the session refuses to run when it finds any other
# interface up (it only reads interface flags, it never sends to find out).
# The command sees WINEPREFIX, WINEDEBUG, DISPLAY and KV_SESSION_TOKEN; a
# Windows process still alive at the end fails the session.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
isolated=0
if [ "${1:-}" = "--isolated" ]; then
  isolated=1
  shift
fi
[ $# -ge 2 ] || { echo "usage: $0 [--isolated] <build-dir> <command> [args...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift

if [ $isolated -eq 1 ] && [ -z "${KV_IN_NAMESPACE:-}" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    exec unshare -r -n env KV_IN_NAMESPACE=1 "$0" --isolated "$build" "$@"
  fi
  exec unshare -n env KV_IN_NAMESPACE=1 "$0" --isolated "$build" "$@"
fi

export WINE=${WINE:-/usr/lib/wine/wine64}
export WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver64}
# KV_WINE_DIR puts the prefix elsewhere, so that two sessions can run at
# once; one prefix serves one session at a time (the lock below).
wine_dir=${KV_WINE_DIR:-$build/wine}
mkdir -p "$wine_dir"
# Only this script holds the lock: every child gets "8>&-", so a server or
# display left behind by a killed session cannot keep the next one waiting.
exec 8>"$wine_dir/.lock"
flock -w 900 8 || { echo "wine-session: $wine_dir is in use by another session" >&2; exit 6; }
export WINEPREFIX=$wine_dir/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix's user folders point into HOME: keep them inside the build tree.
export HOME=$wine_dir/home
export KV_SESSION_TOKEN=kv$$-$RANDOM$RANDOM
export KV_ROOT=$root
mkdir -p "$HOME"

if [ $isolated -eq 1 ]; then
  ip link set lo up
  ip link set lo multicast on
  ip route add 224.0.0.0/4 dev lo 2>/dev/null || true
  # Netlink answers for this namespace; /sys/class/net would show the
  # namespace that mounted sysfs.
  while read -r interface flags; do
    interface=${interface%%@*}
    case "$interface" in lo|kv*) continue ;; esac
    case "$flags" in
      *'<UP,'*|*',UP,'*|*',UP>'*|*'<UP>'*)
        echo "wine-session: interface $interface is up inside the test namespace; refusing to run" >&2
        exit 3 ;;
    esac
  done < <(ip -o link show | awk '{print $2, $3}' | sed 's/: / /; s/:$//')
fi

xvfb_pid=""
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  "$WINESERVER" -w 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

if [ $isolated -eq 1 ] || [ -z "${DISPLAY:-}" ]; then
  exec 9< <(exec Xvfb -displayfd 1 -nolisten tcp -screen 0 1280x1024x24 2>"$wine_dir/xvfb.log" 8>&-)
  xvfb_pid=$!
  read -r -t 20 display <&9 || { echo "wine-session: Xvfb did not start" >&2; exit 4; }
  export DISPLAY=:$display
fi

# Any Windows process of this session that is not one of Wine's own services.
session_processes() {
  local pid name
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}; pid=${pid%/environ}
    grep -qz "^KV_SESSION_TOKEN=$KV_SESSION_TOKEN\(-[0-9]*\)*\$" "$environ" 2>/dev/null || continue
    name=$(tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null || true)
    case "$name" in
      *'.exe'*|*'.EXE'*) ;;
      *) continue ;;
    esac
    case "$name" in
      *'\services.exe'*|*'\winedevice.exe'*|*'\plugplay.exe'*|*'\explorer.exe'*|*'\svchost.exe'*|\
      *'\rpcss.exe'*|*'\winemenubuilder.exe'*|*'\conhost.exe'*|*'\wineboot.exe'*|*'\start.exe'*|\
      *'\rundll32.exe'*|*'\tabtip.exe'*) continue ;;
    esac
    echo "$pid $name"
  done
}
export -f session_processes

if [ ! -f "$WINEPREFIX/.kv-ready" ]; then
  start=$SECONDS
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot -i >"$wine_dir/wineboot.log" 2>&1 8>&-
  for font in tahoma.ttf tahomabd.ttf ms_sans_serif.ttf; do
    cp "/usr/share/wine/fonts/$font" "$WINEPREFIX/drive_c/windows/Fonts/"
  done
  # User folders as real folders in the prefix, never links to a home.
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
      rm "$link"
      mkdir -p "$link"
    fi
  done
  # Wine's virtual desktop: title bars, and no stall when another process
  # hides or closes a window (there is no window manager under Xvfb).
  "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 8>&-
  "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 8>&-
  # The desktop process wineboot started may stay up for ever: stop the
  # server (it saves the registry as it goes) rather than wait for it.
  "$WINESERVER" -k 2>/dev/null || true
  "$WINESERVER" -w
  touch "$WINEPREFIX/.kv-ready"
  echo "wine prefix: $((SECONDS - start)) s"
fi

"$WINESERVER" -p 8>&-
# The first process starts Wine's services; later ones then start in ~50 ms.
# Output goes to a file: a pipe inherited by the services would never close.
"$WINE" cmd /c exit >"$wine_dir/prime.log" 2>&1 8>&- || true

status=0
"$@" 8>&- || status=$?

leftovers=$(session_processes)
if [ -n "$leftovers" ]; then
  echo "wine-session: Windows processes left running:" >&2
  echo "$leftovers" >&2
  echo "$leftovers" | awk '{print $1}' | xargs -r kill -9 2>/dev/null || true
  [ $status -ne 0 ] || status=5
fi
exit $status
