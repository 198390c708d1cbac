#!/usr/bin/env bash
# Starts the editor from a build folder on the bundled sample skins. Without a display it says
# so and draws the preview picture of the first bundled skin instead.
set -euo pipefail
build=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}
bin="$build/bin"
skin=$(find "$bin/skins" -name '*.skin.ini' | sort | head -n 1)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting the editor on $skin (the Menu button's Open lists every bundled skin)"
  status=0
  "$bin/garbwise" "$skin" || status=$?
  echo "garbwise ended with exit code $status"
  exit "$status"
fi
echo "No display (DISPLAY is not set): the editor's window needs one (a desktop, or xvfb-run)."
out="$build/preview.png"
"$bin/garbwise-render" --sheet "$skin" "$out"
echo "Rendered the preview picture of $skin to $out instead"
