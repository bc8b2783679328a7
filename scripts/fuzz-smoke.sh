#!/usr/bin/env bash
# A short fuzzing run for CI: builds the five libFuzzer targets (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer, in build-fuzz) and runs
# each for a minute from the seeds in tests/fuzz/corpus, checking the same
# properties as the long runs in the README. Anything found fails the run and
# is left in build-fuzz/work/<target>/ as crash-<hash>.
# Argument: seconds per target (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

scripts/install-deps.sh --fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPARTANEX_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build build-fuzz --target fuzz_numberreader fuzz_aliases fuzz_csv fuzz_paradox fuzz_tableimport

# The long runs' options, less time: the alias target writes each input to a
# file, so it works on tmpfs; Paradox inputs stay small enough to mutate well.
declare -A extra=([numberreader]="" [aliases]="" [csv]="" [paradox]="-max_len=20000" [tableimport]="")
# Two targets at a time, one per core; each writes its own log.
fuzz_one() {
    local target="$1" work="build-fuzz/work/$1"
    mkdir -p "$work"
    # shellcheck disable=SC2086
    if ! TMPDIR=/dev/shm build-fuzz/bin/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$work/" ${extra[$target]} "$work" "tests/fuzz/corpus/$target" 2>"$work.log"; then
        return 1
    fi
}
failed=()
targets=(numberreader aliases csv paradox tableimport)
declare -A pid_of=()
for target in "${targets[@]}"; do
    while (( $(jobs -rp | wc -l) >= 2 )); do
        wait -n || true
    done
    echo "== fuzz_$target for ${seconds} s"
    fuzz_one "$target" &
    pid_of[$target]=$!
done
for target in "${targets[@]}"; do
    work="build-fuzz/work/$target"
    if wait "${pid_of[$target]}"; then
        echo "== fuzz_$target:"
        grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$work.log" | tail -2 || true
    else
        tail -40 "$work.log" >&2
        failed+=("fuzz_$target")
    fi
done
if ((${#failed[@]})); then
    echo "Fuzzing found inputs that break: ${failed[*]}" >&2
    exit 1
fi
