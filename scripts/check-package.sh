#!/usr/bin/env bash
# Checks the Debian package the way a user meets it, in fresh Debian 12 roots (run as root):
#   bash scripts/check-package.sh FOLDER
# makes FOLDER/build and FOLDER/install with debootstrap (minbase) unless they exist; builds the
# package in the first from a copy of this checkout's HEAD (bootstrap.sh package); installs it
# in the second, which holds nothing else, with apt-get; runs garbwise-render from the PATH and
# looks for the menu entry, the skin type and the icon; removes it with apt-get purge and checks
# that nothing of it is left.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
folder=${1:?usage: $0 FOLDER}
mirror=${GARBWISE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
mounted=()

cleanup() {
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done
}
trap cleanup EXIT

fresh_root() {
  local root=$1
  if [ ! -x "$root/bin/bash" ]; then
    echo "== debootstrap bookworm $root"
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
      { tail -20 "$root.debootstrap.log"; exit 1; }
  fi
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mountpoint -q "$root/proc" || { mount -t proc proc "$root/proc"; mounted+=("$root/proc"); }
}

in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive GARBWISE_JOBS="${GARBWISE_JOBS:-8}" bash -c "$*"
}

build=$folder/build
install=$folder/install
fresh_root "$build"
fresh_root "$install"

echo "== build the package in $build"
rm -rf "$build/root/garbwise" && mkdir -p "$build/root/garbwise"
git -C "$here" archive HEAD | tar -x -C "$build/root/garbwise"
in_root "$build" 'cd /root/garbwise && bash scripts/bootstrap.sh package 2>&1 | tail -n 5'
deb=$(cd "$build/root/garbwise/build-package" && ls garbwise_*.deb)
cp "$build/root/garbwise/build-package/$deb" "$install/root/"

echo "== apt-get install ./$deb in $install"
in_root "$install" "cd /root && apt-get update -qq && apt-get install -y -qq --no-install-recommends ./$deb 2>&1 | tail -n 3"
in_root "$install" 'dpkg -s garbwise | grep -E "^(Status|Version|Depends):"'

echo "== garbwise-render from the PATH"
in_root "$install" 'command -v garbwise-render && garbwise-render --sheet /usr/lib/garbwise/skins/aqua.skin.ini /tmp/sheet.png && \
  garbwise-check /usr/lib/garbwise/skins/aqua.skin.ini && echo "garbwise-check: no findings" && ls -l /tmp/sheet.png'
cp "$install/tmp/sheet.png" "$folder/sheet.png"

echo "== menu entry, file type and icon in place"
in_root "$install" 'ls /usr/share/applications/org.vantel.Garbwise.desktop /usr/share/mime/packages/org.vantel.Garbwise.xml \
  /usr/share/icons/hicolor/48x48/apps/org.vantel.Garbwise.png /usr/share/icons/hicolor/scalable/apps/org.vantel.Garbwise.svg \
  /usr/share/metainfo/org.vantel.Garbwise.metainfo.xml /usr/share/man/man1/garbwise.1.gz'
in_root "$install" 'grep "^Exec=" /usr/share/applications/org.vantel.Garbwise.desktop'

echo "== apt-get purge --autoremove garbwise"
in_root "$install" 'apt-get purge -y -qq --autoremove garbwise 2>&1 | tail -n 2'
in_root "$install" 'left=$(ls -d /usr/lib/garbwise /usr/bin/garbwise* /usr/share/applications/org.vantel.Garbwise.desktop \
  /usr/share/doc/garbwise 2>/dev/null || true); [ -z "$left" ] && echo "nothing of garbwise is left" || { echo "left: $left"; exit 1; }'
