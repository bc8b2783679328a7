#!/usr/bin/env bash
# Builds Partanex with its tests and runs every one of them, on SQLite and on a
# private PostgreSQL server that lives only as long as this run: first the
# plain build (build/test), then the same suite built with AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer (build/asan), where any report
# fails its test. Arguments go to both ctest runs (e.g. -R tst_store).
set -euo pipefail
cd "$(dirname "$0")/.."

# CI has a time limit: each step says how far into the run it starts.
step() { printf '== %s (at %dm%02ds)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }

scripts/install-deps.sh --tests
step "Plain build in build/test"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON
cmake --build build/test

# The server listens on 127.0.0.1 and a free port; it is stopped and its
# folder removed however the run ends.
pg_server="$PWD/scripts/pg-test-server.sh"
server=$("$pg_server" start)
eval "$server"
trap '"$pg_server" stop "$PARTANEX_TEST_PG_RUN"' EXIT
trap 'exit 130' INT TERM

# The tests do not share state (each process makes its own databases; the
# one that stops the server runs alone), so two run at once on two cores.
# The sanitizer options live in the tests' ctest environment, so a ctest run
# by hand in build/asan fails on a report just the same.
run_suite() {
    (cd "$1" && QT_QPA_PLATFORM=offscreen ctest -j2 --output-on-failure --timeout 600 "${@:2}")
}

failed=()
step "Tests in the plain build"
run_suite build/test "$@" || failed+=("the plain build")

step "Sanitizer build in build/asan (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DPARTANEX_SANITIZE=ON -DPARTANEX_BENCH=OFF
cmake --build build/asan
step "Tests in the sanitizer build"
run_suite build/asan "$@" || failed+=("the sanitizer build")

if ((${#failed[@]})); then
    for build in "${failed[@]}"; do
        echo "Tests failed in $build" >&2
    done
    exit 1
fi
