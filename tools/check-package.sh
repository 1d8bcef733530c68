#!/usr/bin/env bash
# Builds the two Debian packages, installs them with apt as a user would
# (tavo-cli alone first), checks what each put where, runs the installed
# programs once, and removes them again. Needs root or sudo (apt). Leaves the
# packages in build-package/. tests/install/tst_install_package does the same
# on a fresh Debian 12 root instead of this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/common.sh
install_missing
# dpkg-dev: Debian's build flags and the package's dependencies
# (dpkg-buildflags, dpkg-shlibdeps); help2man: the manual pages; lintian
# judges the package; the freedesktop validators check the desktop files; man
# reads the manual pages back.
# shellcheck disable=SC2034 # read by install_missing
PACKAGES=(dpkg-dev help2man lintian desktop-file-utils appstream man-db)
install_missing

# README's package route.
BUILD=build-package
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTAVO_DEBIAN_BUILDFLAGS=ON >/dev/null
cmake --build "$BUILD"
rm -f "$BUILD"/tavo_*.deb "$BUILD"/tavo-cli_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
cli_deb=$(ls "$PWD/$BUILD"/tavo-cli_*.deb)
deb=$(ls "$PWD/$BUILD"/tavo_*.deb)
for d in "$cli_deb" "$deb"; do
    echo "== built $d"
    dpkg-deb --field "$d" Package Version Architecture Depends Recommends
done

echo "== lintian"
lintian --fail-on error,warning --display-info "$cli_deb" "$deb" || { echo "FAILED: lintian" >&2; exit 1; }
echo "   no errors, no warnings"

fail() { echo "FAILED: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
remove() { as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tavo tavo-cli >/dev/null; }
{ installed tavo || installed tavo-cli; } && { echo "== removing the packages installed before"; remove; }
trap '{ installed tavo || installed tavo-cli; } && remove' EXIT

echo "== apt install $cli_deb"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$cli_deb" >/dev/null
installed tavo-cli || fail "tavo-cli is not installed"
depends=$(dpkg-deb --field "$cli_deb" Depends)
for p in libqt6gui6 libqt6widgets6 libqt6multimedia6 libpulse0; do
    case "$depends" in *"$p"*) fail "tavo-cli depends on $p" ;; esac
done
version=$(dpkg-deb --field "$deb" Version)
for program in tavo-cli pellix-sim; do
    [ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)" = "$program $version" ] || fail "$program --version"
done
echo "   tavo-cli and pellix-sim run, without the console; version $version"

echo "== apt install $deb"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
installed tavo || fail "tavo is not installed"

echo "== files"
for f in /usr/bin/tavo /usr/bin/tavo-cli /usr/bin/pellix-sim /usr/share/tavo/Settings.INI \
         /usr/share/tavo/sounds/success.wav /usr/share/tavo/sounds/noreply.wav /usr/share/tavo/sounds/badreply.wav \
         /usr/share/applications/tavo.desktop /usr/share/metainfo/org.tavo.tavo.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/tavo.svg /usr/share/icons/hicolor/48x48/apps/tavo.png \
         /usr/share/icons/hicolor/256x256/apps/tavo.png /usr/share/bash-completion/completions/tavo-cli \
         /usr/share/doc/tavo/copyright /usr/share/doc/tavo/changelog.gz /usr/share/doc/tavo-cli/copyright \
         /usr/share/doc/tavo-cli/changelog.gz /usr/share/doc/tavo-cli/README.md \
         /usr/share/doc/tavo-cli/70-tavo-reader.rules; do
    [ -s "$f" ] || fail "missing $f"
done
for program in tavo tavo-cli pellix-sim; do
    page=$(man -w "$program") || fail "no manual page for $program"
    [ -z "$(man --warnings -l "$page" 2>&1 >/dev/null)" ] || fail "the manual page of $program has errors"
done
grep -qx 'Sound1=/usr/share/tavo/sounds/success.wav' /usr/share/tavo/Settings.INI || fail "default cue paths"
desktop-file-validate /usr/share/applications/tavo.desktop || fail "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/org.tavo.tavo.metainfo.xml >/dev/null || fail "metainfo"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY tavo --version)" = "tavo $version" ] || fail "tavo --version"
echo "   all there, valid, manual pages for all three"

echo "== the installed console's first start (offscreen, a scratch home)"
home=$(mktemp -d)
runtime=$(mktemp -d)
HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen /usr/bin/tavo >/dev/null 2>&1 &
tavo_pid=$!
for _ in $(seq 100); do [ -s "$home/.config/tavo/Settings.INI" ] && break; sleep 0.1; done
kill "$tavo_pid" 2>/dev/null || true
wait "$tavo_pid" 2>/dev/null || true
cmp -s "$home/.config/tavo/Settings.INI" /usr/share/tavo/Settings.INI || fail "settings not seeded in ~/.config/tavo"
[ ! -e /usr/bin/Settings.INI ] || fail "settings written beside /usr/bin/tavo"
rm -rf "$home" "$runtime"
echo "   settings seeded in ~/.config/tavo, nothing written in /usr/bin"

echo "== apt purge tavo tavo-cli"
remove
{ installed tavo || installed tavo-cli; } && fail "a package is still installed"
for f in /usr/bin/tavo /usr/bin/tavo-cli /usr/bin/pellix-sim /usr/share/tavo /usr/share/applications/tavo.desktop \
         /usr/share/metainfo/org.tavo.tavo.metainfo.xml /usr/share/icons/hicolor/48x48/apps/tavo.png \
         /usr/share/man/man1/tavo.1.gz /usr/share/bash-completion/completions/tavo-cli /usr/share/doc/tavo \
         /usr/share/doc/tavo-cli; do
    [ ! -e "$f" ] || fail "left behind: $f"
done
echo "   removed, nothing left behind"
echo "check-package: OK"
