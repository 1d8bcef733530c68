#!/bin/sh
# Redraws the logo and the About emblem in resources/images, and the
# program's icon in resources/icons/hicolor.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target tavo_make_images
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" "$build/console/tavo_make_images" "$root/resources/images" "$root/resources/icons/hicolor"
echo "wrote $root/resources/images/logo.png, emblem.png and the icons in $root/resources/icons/hicolor"
