#!/usr/bin/env bash
# Runs the documents end-to-end test in a real X server: a copy of the test
# executable in a folder of its own (its documents go beside it), a stand-in
# xdg-open first in PATH, and a working directory elsewhere.
set -euo pipefail

exe=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

program_dir="$work/Program s háčky"
mkdir -p "$program_dir" "$work/opener" "$work/elsewhere"
cp "$exe" "$program_dir/"
cp "$here/xdg-open" "$work/opener/xdg-open"
chmod +x "$work/opener/xdg-open"

export PARTANEX_E2E_RECORD="$work/opened.txt"
export PATH="$work/opener:$PATH"
export QT_QPA_PLATFORM=xcb
export LC_ALL=C.UTF-8
# Only the X server started below is to be used.
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP

cd "$work/elsewhere"
xvfb-run -a -s "-screen 0 1280x1024x24" "$program_dir/$(basename "$exe")"
