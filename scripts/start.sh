#!/usr/bin/env bash
# Starts the editor from a build folder on the bundled sample skins.
set -euo pipefail
build=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}
bin="$build/bin"
if [ -x "$bin/garbwise-render" ]; then
  # The editor's window is still to come: draw the first bundled skin headless instead.
  skin=$(find "$bin/skins" -name '*.skin.ini' | sort | head -n 1)
  out="$build/preview.png"
  "$bin/garbwise-render" --sheet "$skin" "$out"
  echo "Rendered $skin to $out"
else
  "$bin/garbwise"
  echo "garbwise ended with exit code $?"
fi
