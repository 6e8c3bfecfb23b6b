#!/usr/bin/env bash
# Holds the top load for a while and judges the run: Kavrel's main window and
# device object acquire and record 8 channels at 4000 Hz with 8 scope views
# from the standalone virtual device, on an Xvfb display of their own
# (bench/bench_liveload does the run). Afterwards the recording is checked
# with kavrel-zdf verify.
#
#   tools/soak.sh [--cpu-report-only] [--warmup S] [--keep DIR] SECONDS
#
# SECONDS is the measured part, after a warm-up (default 15 s) that fills the
# views. Goals, each reported; a missed goal makes the exit status 1:
#   - no frame lost in the stream, and the recording whole (kavrel-zdf verify);
#   - resident memory grows by less than 5 MiB from the end of the warm-up to
#     the end of the run;
#   - the program uses less than 15 % of one core; with --cpu-report-only this
#     figure is only reported (machines under other load vary too much).
# Expects a build in build/ (tools/test.sh makes one); installs Xvfb if it is
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

cpu_enforced=1
warmup=15
keep=""
while [ $# -gt 1 ]; do
    case "$1" in
        --cpu-report-only) cpu_enforced=0; shift ;;
        --warmup) warmup="$2"; shift 2 ;;
        --keep) keep="$2"; shift 2 ;;
        *) break ;;
    esac
done
if [ $# -ne 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]] || [ "$1" -eq 0 ]; then
    echo "usage: $0 [--cpu-report-only] [--warmup S] [--keep DIR] SECONDS" >&2
    exit 3
fi
seconds="$1"

bench=build/bench/bench_liveload
zdf=build/tools/kavrel-zdf/kavrel-zdf
for program in "$bench" "$zdf"; do
    if [ ! -x "$program" ]; then
        echo "soak: $program is missing; build with -DKVRL_BUILD_BENCHMARKS=ON" >&2
        exit 3
    fi
done

kvrl_need_packages "the soak's own X display" display

if [ -n "$keep" ]; then
    mkdir -p "$keep"
    run_dir=$(cd "$keep" && pwd)
else
    run_dir=$(mktemp -d "${TMPDIR:-/tmp}/kavrel-soak.XXXXXX")
fi
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    if [ -z "$keep" ]; then
        rm -rf "$run_dir"
    fi
}
trap cleanup EXIT

# A display of our own; Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run_dir/display" >"$run_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 100); do
    display=$(head -n 1 "$run_dir/display" 2>/dev/null || true)
    if [ -n "$display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
if [ -z "$display" ]; then
    echo "soak: Xvfb did not start (see $run_dir/xvfb.log)" >&2
    exit 3
fi

cpu_ticks() {
    # User and system time of a process, in clock ticks.
    awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}
xvfb_start=$(cpu_ticks "$xvfb_pid")
started=$(date +%s)

echo "soak: ${seconds} s at the top load after a ${warmup} s warm-up, display :$display, in $run_dir"
status=0
DISPLAY=":$display" QT_QPA_PLATFORM=xcb KVRL_LIVELOAD_SECONDS="$seconds" KVRL_LIVELOAD_WARMUP="$warmup" \
    KVRL_LIVELOAD_DIR="$run_dir" "$bench" >"$run_dir/bench.log" 2>&1 || status=$?
elapsed=$(( $(date +%s) - started ))
xvfb_cpu=$(awk -v t="$(( $(cpu_ticks "$xvfb_pid") - xvfb_start ))" -v hz="$(getconf CLK_TCK)" -v s="$elapsed" \
    'BEGIN { printf "%.1f", (s > 0 ? 100 * t / hz / s : 0) }')
grep -E "resident|recording:|over " "$run_dir/bench.log" | sed 's/^QINFO *: *[^ ]* */  /' || true

figures="$run_dir/figures.txt"
if [ "$status" -ne 0 ] || [ ! -f "$figures" ]; then
    echo "soak: the run failed (exit status $status):" >&2
    grep -E "FAIL|QWARN|Loc:" "$run_dir/bench.log" >&2 || tail -n 20 "$run_dir/bench.log" >&2
    exit 1
fi
figure() {
    sed -n "s/^$1=//p" "$figures"
}

verdict=0
judge() { # name, figure, passed (0/1), enforced (0/1)
    local mark="ok"
    if [ "$3" -ne 1 ]; then
        if [ "$4" -eq 1 ]; then mark="MISSED"; verdict=1; else mark="over the goal (reported only)"; fi
    fi
    printf '  %-34s %-14s %s\n' "$1" "$2" "$mark"
}

lost=$(figure frames_lost)
rss_start=$(figure rss_after_warmup_mib)
rss_end=$(figure rss_end_mib)
growth=$(awk -v a="$rss_start" -v b="$rss_end" 'BEGIN { printf "%.2f", b - a }')
cpu=$(figure cpu_percent)
recording=$(figure recording)
verify_status=0
"$zdf" verify "$recording" >"$run_dir/verify.log" 2>&1 || verify_status=$?

echo "soak: $(figure seconds) s measured; Xvfb used ${xvfb_cpu} % of one core over the whole run"
judge "frames lost (goal 0)" "$lost" "$([ "$lost" = 0 ] && echo 1 || echo 0)" 1
judge "resident after warm-up, MiB" "$rss_start" 1 1
judge "resident at the end, MiB" "$rss_end" 1 1
judge "growth (goal < 5 MiB)" "$growth" "$(awk -v g="$growth" 'BEGIN { print (g < 5.0) ? 1 : 0 }')" 1
judge "CPU, % of one core (goal < 15)" "$cpu" "$(awk -v c="$cpu" 'BEGIN { print (c < 15.0) ? 1 : 0 }')" \
    "$cpu_enforced"
judge "recording frames" "$(figure recording_frames)" 1 1
judge "kavrel-zdf verify" "exit $verify_status" "$([ "$verify_status" -eq 0 ] && echo 1 || echo 0)" 1
if [ "$verify_status" -ne 0 ]; then
    cat "$run_dir/verify.log" >&2
fi
exit "$verdict"
