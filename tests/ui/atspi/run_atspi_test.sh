#!/bin/bash
# The screen reader's test on a real accessibility bus: a virtual X display, a private session
# bus with at-spi2-core's bus launcher on it, the window on the xcb platform with Qt's bridge on,
# and the Python reader. Exits 77 (a skip) with the reason when a tool it needs is missing.
#   run_atspi_test.sh TARGET READER
set -u
target=$1
reader=$2

skip() {
    echo "SKIP: $*"
    exit 77
}
command -v Xvfb >/dev/null || skip "Xvfb is not installed (xvfb)"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (dbus-daemon)"
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || skip "at-spi-bus-launcher is not installed (at-spi2-core)"
[ -x /usr/bin/python3 ] || skip "python3 is not installed"
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || skip "pyatspi is not installed (python3-pyatspi)"

work=$(mktemp -d)
cleanup() {
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }

export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0
export XDG_RUNTIME_DIR="$work"
export HOME="$work"
cd "$work" || exit 1
dbus-run-session -- bash -c '
    "$0" --launch-immediately >"$HOME/launcher.log" 2>&1 &
    launcher=$!
    /usr/bin/python3 "$1" "$2"
    status=$?
    kill $launcher 2>/dev/null
    exit $status' "$launcher" "$reader" "$target"
