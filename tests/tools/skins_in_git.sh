#!/usr/bin/env bash
# Skins kept in git, set up exactly as the README says: its set-up lines are taken from the README
# and run in a scratch repository, with the programs on the PATH and a picture viewer that keeps
# what it was shown. A skin is committed, changed by the editor's own save, and then "git diff"
# must show the changed key as text and "git difftool -t garbwise" must run the visual diff.
#   skins_in_git.sh README.md BIN_FOLDER SKINS_FOLDER
set -euo pipefail
readme=$(realpath "$1") bin=$(realpath "$2") skins=$(realpath "$3")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$scratch/path"
for program in garbwise-check garbwise-render; do ln -s "$bin/$program" "$scratch/path/$program"; done
# The viewer: keeps a copy of each picture it is asked to show.
cat > "$scratch/path/xdg-open" <<EOF
#!/bin/sh
cp "\$1" "$scratch/shown.png"
EOF
chmod +x "$scratch/path/xdg-open"
export PATH="$scratch/path:$PATH" HOME="$scratch" GIT_CONFIG_NOSYSTEM=1 QT_QPA_PLATFORM=offscreen

# The README's lines of the section on git: the indented commands of that section.
mapfile -t setup < <(awk '/^## Skins in git/{on=1; next} /^## /{on=0} on && /^    /{sub(/^    /, ""); print}' "$readme")
[ ${#setup[@]} -ge 3 ] || fail "the README's section on git has ${#setup[@]} commands"

repo="$scratch/repo"
git init -q "$repo"
cd "$repo"
git config user.email tests@example.org
git config user.name Tests
cp "$skins"/aqua* .
for line in "${setup[@]}"; do
  eval "$line" || fail "README line failed: $line"
done
git add -A
git commit -qm "aqua"

# A change made by the editor's save: the label colour of the indicators.
garbwise-check --textconv aqua.skin.ini > "$scratch/text.txt"
grep -q '^Label=40,44,56$' "$scratch/text.txt" || fail "textconv lacks the label colour"
sed 's/^Label=40,44,56$/Label=200,10,10/' "$scratch/text.txt" > changed.skin.txt
garbwise-check --rewrite changed.skin.txt aqua.skin.ini
rm changed.skin.txt
head -c 2 aqua.skin.ini | od -An -tx1 | grep -q 'ff fe' || fail "the save did not write UTF-16"

diff=$(git diff)
if grep -q "Binary files" <<<"$diff"; then fail "git diff still shows a binary file"; fi
grep -qx -- '-Label=40,44,56' <<<"$diff" || fail "git diff lacks the old line: $diff"
grep -qx -- '+Label=200,10,10' <<<"$diff" || fail "git diff lacks the new line: $diff"
[ "$(grep -c '^[-+][^-+]' <<<"$diff")" -eq 2 ] || fail "git diff shows more than the changed key: $diff"

git difftool -y -t garbwise -- aqua.skin.ini
[ -s "$scratch/shown.png" ] || fail "the difftool showed no picture"
# Three panels of the same sheet, so wider than twice the sheet, with pixels marked.
garbwise-render --sheet aqua.skin.ini "$scratch/sheet.png"
sheet_width=$(identify -format %w "$scratch/sheet.png")
shown_width=$(identify -format %w "$scratch/shown.png")
[ "$shown_width" -gt $((3 * sheet_width)) ] || fail "the shown picture is $shown_width wide, the sheet $sheet_width"
marked=$(convert "$scratch/shown.png" -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' -format '%[fx:mean*w*h]' info:)
[ "${marked%.*}" -gt 0 ] || fail "no pixel is marked as changed"
echo "git diff and difftool work as the README says ($marked pixels marked)"
