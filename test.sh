#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
. tools/common.sh
# The install test validates the desktop entry and the AppStream file with these.
PACKAGES+=(desktop-file-utils appstream)
install_missing
build
ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)"
