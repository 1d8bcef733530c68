#!/usr/bin/env bash
# Installs what is missing, builds the console, tavo-cli and the virtual
# reader, and starts the console against the virtual reader. Lines typed here
# go to the virtual reader (try: tag off, fault late, show).
set -euo pipefail

# ./run.sh --replay LOG: the virtual reader answers from LOG (a TAVO-Log.txt
# the console or tavo-cli wrote) instead of from its tag.
replay=()
case "${1:-}" in
"") ;;
--replay)
    if [ $# -ne 2 ] || [ ! -f "$2" ]; then
        echo "usage: ./run.sh [--replay LOG]   (LOG: a log file the console or tavo-cli wrote)" >&2
        exit 2
    fi
    # named from where it was typed, before the cd below; the console's search
    # at start is never in its log, and is answered as the reader answers
    replay=(--replay "$(realpath "$2")" --unlogged-start)
    ;;
*)
    echo "usage: ./run.sh [--replay LOG]" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")"
. tools/common.sh

# The packages first, display or not: they include xvfb-run, which the
# message below sends a machine without a display to.
install_missing
# Said before the build: the console needs a screen.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display to show the console on: run it headless with  xvfb-run -a ./run.sh" >&2
    exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tavo tavo-cli pellix-sim

BUILD="$PWD/build"
LINK="$BUILD/pellix-port"
INI="$BUILD/Settings.INI"

# ini_set FILE SECTION KEY VALUE: sets one key and leaves every other line as
# it is. Section and key names match without regard to case, as the console
# reads them; a missing section or key is added.
ini_set() {
    local tmp
    tmp=$(mktemp "$1.XXXXXX")
    awk -v section="$2" -v key="$3" -v value="$4" '
        function put() { if (inside && !done) { print key "=" value; done = 1 } }
        /^[[:space:]]*\[/ {
            put()
            name = $0; sub(/^[[:space:]]*\[/, "", name); sub(/\].*$/, "", name)
            inside = (tolower(name) == tolower(section))
            if (inside) seen = 1
            print; next
        }
        inside && !done && index($0, "=") {
            k = $0; sub(/=.*$/, "", k); gsub(/^[[:space:]]+|[[:space:]]+$/, "", k)
            if (tolower(k) == tolower(key)) { put(); next }
        }
        { print }
        END { put(); if (!seen) { print "[" section "]"; print key "=" value } }' "$1" > "$tmp"
    mv "$tmp" "$1"
}

# The console keeps its settings beside itself. The cues and port 1 (the
# virtual reader) are set here; every other line (a remembered Port, ports
# mapped to real readers, comments) stays as it was.
touch "$INI"
ini_set "$INI" Sound Sound1 "$BUILD/sounds/success.wav"
ini_set "$INI" Sound Sound3 "$BUILD/sounds/noreply.wav"
ini_set "$INI" Sound Sound4 "$BUILD/sounds/badreply.wav"
ini_set "$INI" Ports COM1 "$LINK"

pids=()
cleanup() { [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT

# The reader reads the terminal, so faults can be typed while the console runs.
exec 3<&0
"$BUILD/pellix-sim" --link "$LINK" "${replay[@]}" <&3 &
pids+=($!)
for _ in $(seq 50); do [ -e "$LINK" ] && break; sleep 0.1; done
[ -e "$LINK" ] || { echo "The virtual reader did not start." >&2; exit 1; }

"$BUILD/tavo" &
tavo_pid=$!
pids+=($tavo_pid)
echo "TAVO is running. Type reader commands here (help lists them); use File > Exit to end."
wait "$tavo_pid" || true
