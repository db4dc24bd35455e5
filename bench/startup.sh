#!/usr/bin/env bash
# Times the start-up of the main window against an empty main window, as whole processes, on
# Qt's offscreen platform. Usage: bench/startup.sh [BUILD_DIR] [extra hyperfine options]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
bench="$build/bench"
for exe in startup_empty startup_text startup_program; do
    [ -x "$bench/$exe" ] || { echo "startup.sh: $bench/$exe is not built" >&2; exit 1; }
done

export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
exec hyperfine --shell=none --warmup 10 "${@:---min-runs=100}" \
    -n empty "$bench/startup_empty" -n "one label" "$bench/startup_text" -n program "$bench/startup_program"
