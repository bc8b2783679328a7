#!/usr/bin/env bash
# The benchmark in one command: a Release build, a private PostgreSQL server
# on 127.0.0.1 for the run (durable, as a lab's server is), and
# bench_catalogue on the engines asked for.
#
#   bench/run.sh [--million] [--engine sqlite|postgresql|both] [--runs N] [--delayed]
#
# Arguments go to bench_catalogue as they are; the table goes to stdout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target bench_catalogue >&2

engine=both
args=("$@")
for ((i = 0; i < ${#args[@]}; ++i)); do
    [[ "${args[$i]}" == "--engine" ]] && engine="${args[$((i + 1))]:-both}"
    [[ "${args[$i]}" == --engine=* ]] && engine="${args[$i]#--engine=}"
done

if [[ "$engine" != "sqlite" ]]; then
    eval "$("$root/scripts/pg-test-server.sh" start --durable)"
    trap '"$root/scripts/pg-test-server.sh" stop "$PARTANEX_TEST_PG_RUN" >/dev/null 2>&1 || true' EXIT
fi
QT_QPA_PLATFORM=offscreen "$build/bench/bench_catalogue" "$@"
