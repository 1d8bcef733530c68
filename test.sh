#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: the plain
# build, then the same suite under AddressSanitizer and UBSan, then each fuzz
# target for a short time. `./test.sh quick` runs only the plain build's suite.
set -euo pipefail
cd "$(dirname "$0")"
. tools/common.sh
# The install test validates the desktop entry and the AppStream file with these.
PACKAGES+=(desktop-file-utils appstream)

checks=yes
[ "${1:-}" = quick ] && checks=no
if [ "$checks" = yes ]; then install_missing "${CHECK_PACKAGES[@]}"; else install_missing; fi

build
ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)"
[ "$checks" = yes ] || exit 0

build_sanitized
ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$(nproc)"
build_fuzzers
ctest --test-dir build-fuzz --output-on-failure --no-tests=error -j "$(nproc)"
