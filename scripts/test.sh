#!/usr/bin/env bash
# Builds Partanex with its tests and runs every one of them, on SQLite and on a
# private PostgreSQL server that lives only as long as this run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --tests
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON
cmake --build build/test

# The server listens on 127.0.0.1 and a free port; it is stopped and its
# folder removed however the run ends.
pg_server="$PWD/scripts/pg-test-server.sh"
server=$("$pg_server" start)
eval "$server"
trap '"$pg_server" stop "$PARTANEX_TEST_PG_RUN"' EXIT
trap 'exit 130' INT TERM

cd build/test
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 "$@"
