#!/usr/bin/env bash
# Installs what is missing, builds, and starts the console against the virtual
# reader. Lines typed here go to the virtual reader (try: tag off, fault late, show).
set -euo pipefail
cd "$(dirname "$0")"
. tools/common.sh
install_missing
build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display to show the console on: run it headless with  xvfb-run -a ./run.sh" >&2
    exit 1
fi

BUILD="$PWD/build"
LINK="$BUILD/pellix-port"
INI="$BUILD/Settings.INI"

# The console keeps its settings beside itself. Port 1 is the virtual reader;
# a Port remembered from an earlier run is kept, a first run finds it by searching.
port=$(grep -i '^[[:space:]]*port[[:space:]]*=' "$INI" 2>/dev/null | head -n 1 | cut -d= -f2- | tr -d '[:space:]' || true)
{
    echo "[General]"
    [ -n "$port" ] && echo "Port=$port"
    echo "[Sound]"
    echo "Sound1=$BUILD/sounds/success.wav"
    echo "Sound3=$BUILD/sounds/noreply.wav"
    echo "Sound4=$BUILD/sounds/badreply.wav"
    echo "[Ports]"
    echo "COM1=$LINK"
} > "$INI"

pids=()
cleanup() { [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT

# The reader reads the terminal, so faults can be typed while the console runs.
exec 3<&0
"$BUILD/pellix-sim" --link "$LINK" <&3 &
pids+=($!)
for _ in $(seq 50); do [ -e "$LINK" ] && break; sleep 0.1; done
[ -e "$LINK" ] || { echo "The virtual reader did not start." >&2; exit 1; }

"$BUILD/tavo" &
tavo_pid=$!
pids+=($tavo_pid)
echo "TAVO is running. Type reader commands here (help lists them); use File > Exit to end."
wait "$tavo_pid" || true
