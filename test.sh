#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
. tools/common.sh
install_missing
build
ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)"
