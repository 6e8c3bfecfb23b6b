#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for the given
# number of seconds (default 60) on its corpus, two at a time.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]   run the targets (all by default)
#   tools/fuzz.sh --seeds                 rewrite fuzz/corpus/ from the program's own writers
#
# The seeds in fuzz/corpus/<target>/ are only read; what a run adds to them
# goes to build-fuzz/corpus/<target>/ and is kept for the next run. An input
# that breaks a target is kept as build-fuzz/findings/<target>/crash-*
# (or leak-*, timeout-*, oom-*); replay it with
#   build-fuzz/fuzz/fuzz_<target> FILE
# The table at the end gives each target's executions and findings; the exit
# status is 1 when there was a finding.
#
# KVRL_FUZZ_SEED=N starts every target's mutations from seed N instead of a
# random one: on the same corpus a run then repeats the same inputs in the
# same order, so what a CI run finds replays exactly. Long runs leave it
# unset and explore further with every run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source tools/packages.sh
build=${KVRL_FUZZ_BUILD:-build-fuzz}
seed_option=()
[[ -n "${KVRL_FUZZ_SEED:-}" ]] && seed_option=(-seed="$KVRL_FUZZ_SEED")
targets_all=(rawheader decoder stream preamble project response zdf export markers)

if [[ "${1:-}" == "--seeds" ]]; then
    kvrl_need_packages "building Kavrel" build
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"$(nproc)" --target kvrl-fuzz-seeds
    rm -rf fuzz/corpus
    QT_QPA_PLATFORM=offscreen build/fuzz/kvrl-fuzz-seeds fuzz/corpus
    find fuzz/corpus -type f | sort
    exit 0
fi

seconds=${1:-60}
shift || true
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=("${targets_all[@]}")
jobs=${KVRL_FUZZ_JOBS:-2}

kvrl_need_packages "fuzzing (clang, libFuzzer, sanitizers)" build fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DKVRL_FUZZ=ON -DBUILD_TESTING=OFF -DKVRL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kvrl_fuzzers

# Leaks inside Qt's and the C library's start-up are not the project's.
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

run_target() {
    local target=$1
    local work="$build/corpus/$target" findings="$build/findings/$target" log="$build/logs/$target.log"
    mkdir -p "$work" "$findings" "$(dirname "$log")"
    # -close_fd_mask=3: the readers' own output is noise here; libFuzzer and
    # the sanitizers still report on a copy of standard error.
    "$build/fuzz/fuzz_$target" "${seed_option[@]}" -max_total_time="$seconds" -timeout=300 -report_slow_units=60 -rss_limit_mb=2560 \
        -max_len=16384 -close_fd_mask=3 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$work" "fuzz/corpus/$target" >"$log" 2>&1 || true
}

start=$(date +%s)
mkdir -p "$build"
stamp="$build/fuzz-run.stamp"
touch "$stamp"
running=0
for target in "${targets[@]}"; do
    [[ -x "$build/fuzz/fuzz_$target" ]] || { echo "no such target: $target" >&2; exit 2; }
    run_target "$target" &
    running=$((running + 1))
    if [[ $running -ge $jobs ]]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

status=0
printf '%-10s %12s %10s %8s %s\n' target executions exec/s corpus findings
for target in "${targets[@]}"; do
    log="$build/logs/$target.log"
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    corpus=$(find "$build/corpus/$target" "fuzz/corpus/$target" -type f | wc -l)
    findings=$(find "$build/findings/$target" -type f -newer "$stamp" \
        \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    printf '%-10s %12s %10s %8s %s\n' "$target" "${execs:-?}" "${rate:-?}" "$corpus" "$findings"
    if [[ -z "$execs" || "$findings" -ne 0 ]]; then
        status=1
        echo "  see $log" >&2
    fi
done
echo "$(( $(date +%s) - start )) s"
exit $status
