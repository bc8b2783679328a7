#!/usr/bin/env bash
# Takes pictures of each tab and dialog of the program under Xvfb, on a fresh
# demo catalogue, into docs/screenshots/ (the README shows some of them).
#
#   scripts/screenshots.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshots}

scripts/install-deps.sh --tests
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target partanex-screenshots partanex-catalogue

# A user of the pictures' own, with the demo catalogue and nothing else.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chmod 700 "$home"
run() {
    env -u PARTANEX_ALIASES HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_RUNTIME_DIR="$home" LANG=C.UTF-8 "$@"
}
run "$build/bin/partanex-catalogue" create --demo >/dev/null

mkdir -p "$out"
run xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" env QT_QPA_PLATFORM=xcb \
    "$build/bin/partanex-screenshots" "$out"
