#!/usr/bin/env bash
# Plays random user sessions on the main window (tests/system/tst_session.cpp) for as many minutes as
# asked.
#
#     tools/session.sh [-j JOBS] [-s STEPS] MINUTES [FIRST[-LAST]]
#
# FIRST-LAST plays the seeds of that range in order (FIRST alone: from FIRST on, without end); without a
# range every session has a new random seed. The seed range ends the run early once every seed of it has
# played. JOBS sessions run side by side (1 by default; each in a private directory with a device of its
# own). STEPS sets the steps per session (40 by default, KVRL_SESSION_STEPS too). An even seed plays under
# the C locale, an odd one under a German desktop locale (decimal comma; the locale the build generated,
# as in tools/test-locale.sh).
#
# Every session's seed and steps are printed as it ends and, at the end, the seeds covered, the steps
# played and the seeds that found something, each with its findings. A finding replays with
#
#     KVRL_SESSION_SEED=<seed> KVRL_SESSION_STEPS=<steps> ./build/tests/tst_session playSeed
#
# (under the locale the summary names). The output of every session that found something is kept in
# build/session-logs. The exit status is 0 when no session found anything.
set -uo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: tools/session.sh [-j JOBS] [-s STEPS] MINUTES [FIRST[-LAST]]" >&2
    exit 2
}

jobs=1
steps="${KVRL_SESSION_STEPS:-40}"
while getopts "j:s:" option; do
    case "$option" in
        j) jobs="$OPTARG" ;;
        s) steps="$OPTARG" ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
(( $# >= 1 && $# <= 2 )) || usage
minutes="$1"
range="${2:-}"
[[ "$minutes" =~ ^[0-9]+$ ]] && (( minutes >= 1 )) || usage
[[ "$jobs" =~ ^[0-9]+$ ]] && (( jobs >= 1 )) || usage
[[ "$steps" =~ ^[0-9]+$ ]] && (( steps >= 1 )) || usage
first=""
last=""
if [[ -n "$range" ]]; then
    if [[ "$range" =~ ^([0-9]+)-([0-9]+)$ ]]; then
        first="${BASH_REMATCH[1]}"
        last="${BASH_REMATCH[2]}"
        (( first <= last )) || usage
    elif [[ "$range" =~ ^[0-9]+$ ]]; then
        first="$range"
    else
        usage
    fi
fi

exe="build/tests/tst_session"
locale_dir="$PWD/build/locale"
if [[ ! -x "$exe" ]]; then
    echo "session.sh: $exe is missing; build the project first (tools/test.sh builds it)" >&2
    exit 1
fi
if [[ ! -f "$locale_dir/de_DE.UTF-8/LC_NUMERIC" ]]; then
    echo "session.sh: no German locale in $locale_dir (is the Debian package locales installed?)" >&2
    exit 1
fi
logs="build/session-logs"
mkdir -p "$logs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the test and the program's libraries, so that a build during the run does not change the
# sessions it plays (the libraries' run path yields to LD_LIBRARY_PATH).
mkdir -p "$work/lib"
cp "$exe" "$work/tst_session"
cp -P build/src/lib*.so* "$work/lib/"
exe="$work/tst_session"
export LD_LIBRARY_PATH="$work/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

end=$((SECONDS + minutes * 60))

# Plays one session; appends "seed locale steps status" to the job's result file.
play() {
    local seed="$1" results="$2" locale settings out status count
    if (( seed % 2 == 0 )); then
        locale="C"
        settings=(LC_ALL=C LANG=C)
    else
        locale="de_DE.UTF-8"
        settings=(LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 LOCPATH="$locale_dir")
    fi
    out="$logs/seed-$seed.txt"
    env "${settings[@]}" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false' \
        KVRL_SESSION_SEED="$seed" KVRL_SESSION_STEPS="$steps" QTEST_FUNCTION_TIMEOUT=3600000 \
        timeout 1800 "$exe" playSeed >"$out" 2>&1
    status=$?
    # The step lines, less the start's (#0).
    count=$(grep -c '^  #[0-9]' "$out")
    count=$((count > 0 ? count - 1 : 0))
    {
        echo "=== seed $seed ($locale): $count steps, exit $status"
        grep -E '^  #[0-9]' "$out" | cut -c1-200
        if (( status != 0 )); then
            grep -E '^session finding' "$out" || tail -n 20 "$out"
            echo "    (kept in $out)"
        fi
    } >"$work/print-$seed"
    if (( status == 0 )); then
        rm -f "$out"
    fi
    echo "$seed $locale $count $status" >>"$results"
}

# Job k of n plays the k-th seed of every n seeds of the range, or random seeds without one.
run_job() {
    local k="$1" results="$work/job-$1" seed
    : >"$results"
    local next=$(( ${first:-0} + k ))
    while (( SECONDS < end )); do
        if [[ -n "$first" ]]; then
            seed=$next
            [[ -n "$last" ]] && (( seed > last )) && break
            next=$((next + jobs))
        else
            seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
        fi
        play "$seed" "$results"
        # Printed whole, so that the jobs' lines do not mix.
        cat "$work/print-$seed"
        rm -f "$work/print-$seed"
    done
}

pids=()
for ((k = 0; k < jobs; ++k)); do
    run_job "$k" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid"
done

sessions=0
played=0
seeds=()
found=()
while read -r seed locale count status; do
    sessions=$((sessions + 1))
    played=$((played + count))
    seeds+=("$seed")
    if (( status != 0 )); then
        found+=("$seed ($locale, exit $status)")
    fi
done < <(cat "$work"/job-* 2>/dev/null | sort -n)

echo
echo "session.sh: $sessions sessions, $played steps in $((SECONDS / 60)) min $((SECONDS % 60)) s" \
     "($jobs side by side, $steps steps each), ${#found[@]} with findings"
if (( sessions > 0 )); then
    if [[ -n "$first" ]]; then
        declare -A done_seeds=()
        for seed in "${seeds[@]}"; do
            done_seeds[$seed]=1
        done
        missing=()
        for ((seed = seeds[0]; seed <= seeds[-1]; ++seed)); do
            [[ -n "${done_seeds[$seed]:-}" ]] || missing+=("$seed")
        done
        echo "  seeds ${seeds[0]} to ${seeds[-1]}${missing:+, less ${missing[*]}}"
    else
        echo "  seeds: ${seeds[*]}"
    fi
fi
for entry in "${found[@]}"; do
    seed="${entry%% *}"
    echo "  seed $entry"
    grep -E '^session finding' "$logs/seed-$seed.txt" | sed 's/^/    /'
done
(( ${#found[@]} == 0 ))
