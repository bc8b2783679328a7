#!/usr/bin/env bash
# Builds Partanex and starts it. With no alias file configured, it runs on the
# demo catalogue in the per-user data folder, creating it on first use.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build/release

bin=build/release/bin
aliases="${PARTANEX_ALIASES:-${XDG_CONFIG_HOME:-$HOME/.config}/Partanex/aliases.ini}"
catalogue="${XDG_DATA_HOME:-$HOME/.local/share}/Partanex/katalog.sqlite"
if [[ ! -f "$aliases" && ! -f "$catalogue" ]]; then
    "$bin/partanex-catalogue" create --demo
fi
[[ -d "$bin/Help" ]] || "$bin/partanex-catalogue" documents

exec "$bin/partanex" "$@"
