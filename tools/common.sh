# Shared by run.sh and test.sh: install what is missing, then build into build/.
# Sourced, not run.

PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev qt6-multimedia-dev
          libsimpleini-dev fonts-liberation xvfb xauth)

# Runs a command as root: directly when we are root, through sudo otherwise.
# Without either it says in one line what to run and stops the script.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "Needs root to run: $*  (run that as root, for example with: su -c '$*', or install sudo)" >&2
        exit 1
    fi
}

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
            echo "Missing packages: ${missing[*]}. As root, run: apt-get update && apt-get install -y ${missing[*]}  (or install sudo and run this again)" >&2
            exit 1
        fi
        echo "Installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build
}
