#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: the plain
# build, then the same suite under AddressSanitizer and UBSan, then each fuzz
# target for a short time. `./test.sh quick` runs only the plain build's suite.
set -euo pipefail
cd "$(dirname "$0")"
. tools/common.sh
# The install tests validate the desktop entry and the AppStream file, make the
# packages with their dependencies and manual pages, read the pages back, judge
# the packages and install them on a fresh Debian 12 root with these.
PACKAGES+=(desktop-file-utils appstream dpkg-dev help2man man-db lintian debootstrap)
# The pool's tests start a PostgreSQL server of their own (never the system's
# cluster) and reach it through Qt's driver; as root they run in a network of
# their own, where a firewall rule cuts a station off from the server.
PACKAGES+=(postgresql libqt6sql6-psql iproute2 nftables)
# The window is grabbed under dark desktop themes: Qt's GTK3 theme with
# Adwaita's dark variant, and a dark qt6ct scheme (on Xvfb, from PACKAGES).
PACKAGES+=(qt6-gtk-platformtheme gnome-themes-extra qt6ct)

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
