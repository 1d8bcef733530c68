#!/bin/sh
# Builds the console and saves a picture of its window at start in
# docs/frmMain.png, without a display.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target tavo_console_screenshot
mkdir -p "$root/docs"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" "$build/console/tavo_console_screenshot" "$root/docs/frmMain.png"
echo "wrote $root/docs/frmMain.png"
