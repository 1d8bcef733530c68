#!/usr/bin/env bash
# Builds the Debian package, installs it with apt as a user would, checks
# what it put where, runs the installed programs once, and removes it again.
# Needs root or sudo (apt). Leaves the package in build-package/.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/common.sh
install_missing
# dpkg-shlibdeps (dpkg-dev) turns the linked libraries into the package's
# dependencies; the freedesktop validators check the desktop files.
PACKAGES=(dpkg-dev desktop-file-utils appstream)
install_missing

BUILD=build-package
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" --target tavo pellix-sim tavo-cli
rm -f "$BUILD"/tavo_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
deb=$(ls "$PWD/$BUILD"/tavo_*.deb)
echo "== built $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

fail() { echo "FAILED: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' tavo 2>/dev/null | grep -q 'install ok installed'; }
remove() { as_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tavo >/dev/null; }
installed && { echo "== removing the tavo installed before"; remove; }
trap 'installed && remove' EXIT

echo "== apt install $deb"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
installed || fail "tavo is not installed"

echo "== files"
for f in /usr/bin/tavo /usr/bin/pellix-sim /usr/share/tavo/Settings.INI /usr/share/tavo/sounds/success.wav \
         /usr/share/tavo/sounds/noreply.wav /usr/share/tavo/sounds/badreply.wav \
         /usr/share/applications/tavo.desktop /usr/share/metainfo/org.tavo.tavo.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/tavo.svg /usr/share/icons/hicolor/48x48/apps/tavo.png \
         /usr/share/icons/hicolor/256x256/apps/tavo.png; do
    [ -s "$f" ] || fail "missing $f"
done
grep -qx 'Sound1=/usr/share/tavo/sounds/success.wav' /usr/share/tavo/Settings.INI || fail "default cue paths"
desktop-file-validate /usr/share/applications/tavo.desktop || fail "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/org.tavo.tavo.metainfo.xml >/dev/null || fail "metainfo"
[ "$(pellix-sim --version)" = "pellix-sim $(dpkg-deb --field "$deb" Version)" ] || fail "pellix-sim --version"
echo "   all there, valid; $(pellix-sim --version)"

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

echo "== apt remove tavo"
remove
installed && fail "tavo is still installed"
for f in /usr/bin/tavo /usr/bin/pellix-sim /usr/share/tavo /usr/share/applications/tavo.desktop \
         /usr/share/metainfo/org.tavo.tavo.metainfo.xml /usr/share/icons/hicolor/48x48/apps/tavo.png; do
    [ ! -e "$f" ] || fail "left behind: $f"
done
echo "   removed, nothing left behind"
echo "check-package: OK"
