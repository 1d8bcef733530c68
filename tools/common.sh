# Shared by run.sh and test.sh: install what is missing, then build.
# Sourced, not run.

PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev qt6-multimedia-dev
          fonts-liberation xvfb xauth)
# Only the checked builds of test.sh need these: clang and its libFuzzer runtime.
CHECK_PACKAGES=(clang-14 libclang-rt-14-dev)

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

# install_missing [extra packages...]
install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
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

# The whole program and its tests with AddressSanitizer and UBSan, in build-asan/.
build_sanitized() {
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_SANITIZE=ON >/dev/null
    cmake --build build-asan
}

# The libFuzzer targets, built by clang, in build-fuzz/.
build_fuzzers() {
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTAVO_FUZZ=ON -DTAVO_FUZZ_SECONDS=20 -DBUILD_TESTING=OFF >/dev/null
    cmake --build build-fuzz --target tavo_fuzzers
}
