#!/usr/bin/env bash
# Draws the PNG sizes of the application icon from its SVG (librsvg's rsvg-convert). The PNGs
# are kept in the repository, so a build needs no SVG renderer; run this after changing the SVG.
set -euo pipefail
icons=$(cd "$(dirname "${BASH_SOURCE[0]}")/../desktop/icons" && pwd)
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$icons/org.vantel.Garbwise.svg" -o "$icons/org.vantel.Garbwise-$size.png"
done
