#!/usr/bin/env bash
# install_test.sh CHECK BUILD SOURCE VERSION
#   tree           installs BUILD into a scratch DESTDIR, checks the layout, runs the programs
#                  from there, then moves the tree to another prefix and runs them again
#   desktop-entry  desktop-file-validate over the menu entry
#   metainfo       appstreamcli validate --no-net over the AppStream metadata
#   mime-type      builds a scratch MIME database with the skin type and asks GIO what a skin
#                  file is, by its name and by its content alone
# Exit code 77 when the tool a check needs is missing.
set -uo pipefail

check=$1 build=$2 source=$3 version=$4
id=org.vantel.Garbwise
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

need() {
  command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed" >&2; exit 77; }
}

# expect_file PATH...: each exists as a regular file.
expect_file() {
  for f in "$@"; do [ -f "$f" ] || fail "missing $f"; done
}

# run_programs PREFIX: the installed programs, started through their PATH links.
run_programs() {
  local prefix=$1 out=$scratch/run
  rm -rf "$out" && mkdir -p "$out/data"
  local bin=$prefix/bin programs=$prefix/lib/garbwise

  for program in garbwise garbwise-render garbwise-check; do
    "$bin/$program" --help >"$out/help" 2>&1 || true
    # --version where the program offers it (its --help names it).
    if grep -q -- '--version' "$out/help"; then
      local line
      line=$("$bin/$program" --version 2>&1 | head -n 1)
      [[ $line == *"$version"* ]] || fail "$program --version printed '$line', not $version"
    fi
  done

  "$bin/garbwise-render" "$programs/skins/aqua.skin.ini" "$out/aqua.png" 2>"$out/render.err" ||
    fail "garbwise-render from $bin: $(cat "$out/render.err")"
  [ "$(head -c 8 "$out/aqua.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "garbwise-render wrote no PNG picture"

  "$bin/garbwise-check" "$programs/skins/aqua.skin.ini" "$programs/skins/dark/carbon.skin.ini" >"$out/check" 2>&1 ||
    fail "garbwise-check of the installed skins: $(cat "$out/check")"

  # The editor finds its language file through the link: without it, it reports
  # "Invalid file: <folder>english.lang.txt". Started without a display it gets past its texts
  # and says that it has no display to open its window on.
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME=$out/data HOME=$out \
    GARBWISE_INSTANCE_SOCKET=$out/instance \
    timeout 30 "$bin/garbwise" >"$out/editor" 2>&1 || status=$?
  [ "$status" = 1 ] || fail "garbwise without a display ended with status $status"
  grep -q "cannot open the editor's window: no display" "$out/editor" ||
    fail "garbwise printed: $(cat "$out/editor")"
  [ -z "$(find "$prefix" -newer "$out/aqua.png" -type f)" ] ||
    fail "running the programs wrote into the installed tree"
}

tree() {
  local root=$scratch/root prefix=/usr
  DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; fail "cmake --install"; return; }
  local usr=$root$prefix

  # The programs' own folder, with the language file and the bundled skins beside them.
  expect_file "$usr/lib/garbwise/garbwise" "$usr/lib/garbwise/garbwise-render" "$usr/lib/garbwise/garbwise-check" \
    "$usr/lib/garbwise/english.lang.txt" "$usr/lib/garbwise/per-user-skins"
  (cd "$source/data/skins" && find . -type f) | sort >"$scratch/bundled"
  (cd "$usr/lib/garbwise/skins" && find . -type f) | sort >"$scratch/installed"
  diff -u "$scratch/bundled" "$scratch/installed" || fail "the installed skins differ from data/skins"
  cmp -s "$source/data/skins/aqua.skin.ini" "$usr/lib/garbwise/skins/aqua.skin.ini" || fail "aqua.skin.ini changed"
  # Build helpers stay in the build.
  [ ! -e "$usr/lib/garbwise/mkskins" ] && [ ! -e "$usr/bin/mkskins" ] || fail "mkskins is installed"

  # The PATH entries are relative links into that folder.
  for program in garbwise garbwise-render garbwise-check; do
    [ -L "$usr/bin/$program" ] || { fail "$prefix/bin/$program is not a link"; continue; }
    [ "$(readlink "$usr/bin/$program")" = "../lib/garbwise/$program" ] ||
      fail "$prefix/bin/$program links to $(readlink "$usr/bin/$program")"
    [ -x "$usr/bin/$program" ] || fail "$prefix/bin/$program does not reach its program"
  done

  # Desktop integration and documentation.
  expect_file "$usr/share/applications/$id.desktop" "$usr/share/mime/packages/$id.xml" \
    "$usr/share/metainfo/$id.metainfo.xml" "$usr/share/icons/hicolor/scalable/apps/$id.svg" \
    "$usr/share/doc/garbwise/copyright" "$usr/share/doc/garbwise/changelog.gz"
  for size in 16 24 32 48 64 128 256; do
    local icon=$usr/share/icons/hicolor/${size}x$size/apps/$id.png
    expect_file "$icon"
    # PNG width and height: big-endian at bytes 16 and 20.
    [ "$(od -An -tu1 -j16 -N8 "$icon" 2>/dev/null | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')" = "$size $size" ] ||
      fail "$icon is not $size x $size"
  done
  if command -v help2man >/dev/null; then
    for program in garbwise garbwise-render garbwise-check; do
      local page=$usr/share/man/man1/$program.1.gz
      expect_file "$page"
      zcat "$page" 2>/dev/null | grep -q "^\.TH ${program^^} \"1\"" || fail "$page is no section-1 man page"
    done
    zcat "$usr/share/man/man1/garbwise-render.1.gz" | grep -q 'sheet' ||
      fail "the garbwise-render man page lacks what its --help says"
  fi

  run_programs "$usr"

  # Relocatable: the same tree moved under another prefix still works.
  mkdir -p "$scratch/elsewhere/opt"
  mv "$usr" "$scratch/elsewhere/opt/garbwise"
  run_programs "$scratch/elsewhere/opt/garbwise"
}

case "$check" in
  tree)
    tree
    ;;
  desktop-entry)
    need desktop-file-validate
    desktop-file-validate "$source/desktop/$id.desktop" || fail "desktop-file-validate"
    grep -qx 'Exec=garbwise %f' "$source/desktop/$id.desktop" || fail "the entry does not start garbwise %f"
    # The entry opens the types that the MIME package defines, each of them.
    types=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1;/p' "$source/desktop/$id.xml" | tr -d '\n')
    grep -qx "MimeType=$types" "$source/desktop/$id.desktop" || fail "the entry does not open $types"
    ;;
  metainfo)
    need appstreamcli
    appstreamcli validate --no-net "$build/desktop/$id.metainfo.xml" || fail "appstreamcli validate"
    grep -q "<release version=\"$version\"" "$build/desktop/$id.metainfo.xml" || fail "the metadata's release is not $version"
    ;;
  mime-type)
    need update-mime-database
    need gio
    mkdir -p "$scratch/share/mime/packages" "$scratch/files"
    cp "$source/desktop/$id.xml" "$scratch/share/mime/packages/"
    cp /usr/share/mime/packages/freedesktop.org.xml "$scratch/share/mime/packages/" 2>/dev/null
    update-mime-database "$scratch/share/mime" || fail "update-mime-database"
    cp "$source/data/skins/aqua.skin.ini" "$scratch/files/blue.skin.ini"
    cp "$source/data/skins/aqua.skin.ini" "$scratch/files/a-skin-without-its-ending"
    printf 'not a skin\n' >"$scratch/files/plain.skin.ini"
    printf '[general]\r\nname=UTF-8 settings\r\n' >"$scratch/files/settings"
    type_of() {
      XDG_DATA_HOME=$scratch/share XDG_DATA_DIRS=$scratch/share gio info -a standard::content-type "$1" |
        sed -n 's/^ *standard::content-type: //p'
    }
    for file in blue.skin.ini a-skin-without-its-ending plain.skin.ini; do
      [ "$(type_of "$scratch/files/$file")" = application/x-vantel-skin ] ||
        fail "$file is $(type_of "$scratch/files/$file"), not application/x-vantel-skin"
    done
    [ "$(type_of "$scratch/files/settings")" != application/x-vantel-skin ] || fail "a UTF-8 INI file counts as a skin"
    # A skin pack is a zip file under the name File > Export pack... proposes; other zips stay zips.
    printf 'PK\005\006%018d' 0 | tr 0 '\000' >"$scratch/files/blue.skinpack.zip"
    cp "$scratch/files/blue.skinpack.zip" "$scratch/files/other.zip"
    [ "$(type_of "$scratch/files/blue.skinpack.zip")" = application/x-vantel-skin-pack ] ||
      fail "blue.skinpack.zip is $(type_of "$scratch/files/blue.skinpack.zip"), not application/x-vantel-skin-pack"
    [ "$(type_of "$scratch/files/other.zip")" = application/zip ] ||
      fail "other.zip is $(type_of "$scratch/files/other.zip"), not application/zip"
    ;;
  *)
    echo "unknown check $check" >&2
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "PASS: $check"
