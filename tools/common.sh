# Shared by run.sh and test.sh: install what is missing, then build.
# Sourced, not run.

# fonts-liberation: Arial's and Courier New's widths, which the window is laid
# out for. fonts-dejavu-core: the sans serif of boxes and menus; without it, a
# system whose only fonts are Liberation's shows them in Liberation Mono.
# xvfb and xauth: xvfb-run, for a machine without a display.
PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev qt6-multimedia-dev
          fonts-liberation fonts-dejavu-core xvfb xauth)
# Only the checked builds of test.sh need these: clang and its libFuzzer runtime.
CHECK_PACKAGES=(clang-14 libclang-rt-14-dev)

# Runs a command as root: directly when we are root, through sudo otherwise.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# install_missing [extra packages...]: installs what is missing as root or
# through sudo. Without either, or when sudo refuses, it names every missing
# package and the line to run as root, and stops the script.
install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null 2>&1; then
        echo "Installing: ${missing[*]}"
        if as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
            as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
            return 0
        fi
    fi
    {
        echo "Missing packages: ${missing[*]}"
        echo "As root (su -, or through sudo), run:"
        echo "    apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
        echo "then run this command again."
    } >&2
    exit 1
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
