#!/usr/bin/env bash
# Checks the Debian package the way a user meets it, in fresh Debian 12 roots (run as root):
#   bash scripts/check-package.sh FOLDER
# makes FOLDER/build with debootstrap (minbase) unless it exists, and builds the package there
# from a copy of this checkout's HEAD (bootstrap.sh package), then runs desktop-file-validate,
# appstreamcli validate --no-net and lintian over it. FOLDER/install is made fresh for
# every run: debootstrapped once and kept as FOLDER/install-pristine.tar, then unpacked anew.
# There the package is installed alone with apt-get (no recommended packages), so its own
# dependencies must suffice: every library of its programs and of Qt's X11 plugin is looked up,
# garbwise-render and garbwise-check run from the PATH, and the menu entry, the skin type and
# the icon are looked for. Then Xvfb, xdotool and python3 are added for the check alone and an
# ordinary user starts garbwise from the Exec line of the menu entry and saves a change into
# their own skins folder (scripts/check-installed-editor.py). Last, apt-get purge removes it and
# nothing of the package may be left but that user's own folder. Each step prints what it did;
# the editor's screen after the save is kept as FOLDER/editor.png.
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

make_root() {
  local root=$1
  if [ ! -x "$root/bin/bash" ]; then
    echo "== debootstrap bookworm $root"
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
      { tail -20 "$root.debootstrap.log"; exit 1; }
  fi
}

fresh_root() {
  local root=$1
  make_root "$root"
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
pristine=$folder/install-pristine.tar
fresh_root "$build"
# The install root: exactly what debootstrap made, whatever an earlier run added.
if findmnt -rn -o TARGET | grep -q "^$install/"; then
  echo "something is mounted under $install: not touching it" >&2
  exit 1
fi
if [ -f "$pristine" ]; then
  echo "== $install anew from $pristine"
  rm -rf "$install" && mkdir -p "$install" && tar -x -f "$pristine" -C "$install"
else
  rm -rf "$install"
  make_root "$install"
  tar -c -f "$pristine" -C "$install" .
fi
fresh_root "$install"

echo "== build the package in $build"
rm -rf "$build/root/garbwise" && mkdir -p "$build/root/garbwise"
git -C "$here" archive HEAD | tar -x -C "$build/root/garbwise"
in_root "$build" 'cd /root/garbwise && bash scripts/bootstrap.sh package 2>&1 | tail -n 5'
deb=$(cd "$build/root/garbwise/build-package" && ls garbwise_*.deb)
cp "$build/root/garbwise/build-package/$deb" "$install/root/"

echo "== desktop-file-validate, appstreamcli validate --no-net and lintian on $deb"
# lintian as an ordinary user, as it asks to be run.
in_root "$build" "rm -rf /tmp/deb && mkdir -p /tmp/deb && install -m 0644 /root/garbwise/build-package/$deb /tmp/deb/$deb &&
  dpkg-deb -x /tmp/deb/$deb /tmp/deb/contents && cd /tmp/deb/contents/usr/share &&
  desktop-file-validate applications/org.vantel.Garbwise.desktop && echo 'desktop-file-validate: no findings' &&
  appstreamcli validate --no-net metainfo/org.vantel.Garbwise.metainfo.xml &&
  echo \"(the screenshot: \$(grep -o '<image>[^<]*</image>' metainfo/org.vantel.Garbwise.metainfo.xml))\" &&
  cd /tmp/deb && echo \"\$(lintian --version)\" && runuser -u nobody -- env HOME=/tmp lintian $deb && echo 'lintian: no findings' &&
  echo 'lintian -EIL +pedantic --show-overrides:' &&
  runuser -u nobody -- env HOME=/tmp lintian -EIL +pedantic --show-overrides $deb"

echo "== apt-get install ./$deb in $install (it alone, without recommended packages)"
in_root "$install" 'echo "$(dpkg-query -W | wc -l) packages before"'
in_root "$install" "cd /root && apt-get update -qq && apt-get install -y -qq --no-install-recommends ./$deb 2>&1 | tail -n 3"
in_root "$install" 'dpkg -s garbwise | grep -E "^(Status|Version|Depends|Recommends):"; echo "$(dpkg-query -W | wc -l) packages after"'

echo "== the libraries of the programs and of Qt's X11 plugin, before anything else is installed"
in_root "$install" 'xcb=$(dpkg -L libqt6gui6 | grep "/platforms/libqxcb.so$"); missing=0
  for f in /usr/lib/garbwise/garbwise /usr/lib/garbwise/garbwise-render /usr/lib/garbwise/garbwise-check "$xcb"; do
    n=$(ldd "$f" | wc -l); gone=$(ldd "$f" | grep "not found" || true)
    echo "$f: $n libraries${gone:+, missing: $gone}"; [ -z "$gone" ] || missing=1
  done; [ "$missing" = 0 ]'
in_root "$install" 'echo "fonts: $(fc-list : family | sort -u | paste -sd ",")"'

echo "== garbwise-render from the PATH"
in_root "$install" 'command -v garbwise-render && garbwise-render --sheet /usr/lib/garbwise/skins/aqua.skin.ini /tmp/sheet.png && \
  garbwise-check /usr/lib/garbwise/skins/aqua.skin.ini && echo "garbwise-check: no findings" && ls -l /tmp/sheet.png'
cp "$install/tmp/sheet.png" "$folder/sheet.png"

echo "== menu entry, file type and icon in place"
in_root "$install" 'ls /usr/share/applications/org.vantel.Garbwise.desktop /usr/share/mime/packages/org.vantel.Garbwise.xml \
  /usr/share/icons/hicolor/48x48/apps/org.vantel.Garbwise.png /usr/share/icons/hicolor/scalable/apps/org.vantel.Garbwise.svg \
  /usr/share/metainfo/org.vantel.Garbwise.metainfo.xml /usr/share/man/man1/garbwise.1.gz \
  /usr/share/mime/application/x-vantel-skin.xml /usr/share/mime/application/x-vantel-skin-pack.xml'
in_root "$install" 'grep "^Exec=" /usr/share/applications/org.vantel.Garbwise.desktop'

echo "== Xvfb, xdotool and python3 for the check alone, after the package"
in_root "$install" 'apt-get install -y -qq --no-install-recommends xvfb xauth xdotool python3 >/tmp/tools.log 2>&1 ||
  { tail -n 20 /tmp/tools.log; exit 1; }; echo "$(grep -c "^Setting up" /tmp/tools.log) packages set up for the check"'

echo "== garbwise from its menu entry, as an ordinary user under Xvfb"
user=skinner
in_root "$install" "useradd --create-home --shell /bin/bash $user && id $user"
uid=$(in_root "$install" "id -u $user")
# As a login session has it: a runtime folder only the user may enter.
in_root "$install" "install -d -m 0700 -o $user -g $user /run/user/$uid"
cp "$here/scripts/check-installed-editor.py" "$install/tmp/check-installed-editor.py"
chroot "$install" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
  /usr/sbin/runuser -u "$user" -- env HOME=/home/$user USER=$user LOGNAME=$user SHELL=/bin/bash XDG_RUNTIME_DIR=/run/user/$uid \
  python3 /tmp/check-installed-editor.py /usr/share/applications/org.vantel.Garbwise.desktop
cp "$install/run/user/$uid/editor.png" "$folder/editor.png" && echo "the screen after the save: $folder/editor.png"
in_root "$install" "dpkg -L garbwise | sort >/tmp/garbwise.files; echo \"\$(wc -l </tmp/garbwise.files) paths in the package\""

echo "== apt-get purge --autoremove garbwise"
in_root "$install" 'apt-get purge -y --autoremove garbwise >/tmp/purge.log 2>&1 || { tail -n 20 /tmp/purge.log; exit 1; }
  grep -E "^(Removing|Purging configuration files for) garbwise" /tmp/purge.log
  echo "$(grep -c "^Removing" /tmp/purge.log) packages removed in all (garbwise and the dependencies it alone needed)"'
# Every file the package held is gone, its folders of its own too, and what its triggers made
# (the skin type in the MIME database); the folders it shares with others may stay.
in_root "$install" 'left=$( (while read -r p; do if [ -L "$p" ] || { [ -e "$p" ] && [ ! -d "$p" ]; }; then echo "$p"; fi
  done </tmp/garbwise.files
  ls -d /usr/lib/garbwise /usr/share/doc/garbwise /usr/share/mime/application/x-vantel-skin.xml \
    /usr/share/mime/application/x-vantel-skin-pack.xml /var/lib/dpkg/info/garbwise.* \
    2>/dev/null) | sort -u)
  [ -z "$left" ] && echo "nothing of garbwise is left ($(wc -l </tmp/garbwise.files) paths of the package checked)" ||
    { echo "left: $left"; exit 1; }'
in_root "$install" "echo \"the user's own folder stays, as apt leaves home folders alone:\"; ls -d /home/$user/.local/share/garbwise/skins && \
  ls /home/$user/.local/share/garbwise/skins | head -n 3"
