#!/usr/bin/env bash
# Renders the PNG sizes of the icon from its SVG (librsvg2-bin). The PNGs are
# kept in the repository, so a build needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" partanex.svg -o "partanex-$size.png"
done
