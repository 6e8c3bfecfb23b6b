#!/usr/bin/env bash
# Plays random user sessions on the main window (tests/tst_session.cpp) with new random seeds for as many
# minutes as asked, alternating the C and a German desktop locale (decimal comma; the locale the build
# generated, as in tools/test-locale.sh). Prints every session's steps and seed as it ends and, at the end,
# the seeds that found something, each with its findings. A finding replays with
#
#     KVRL_SESSION_SEED=<seed> ./build/tests/tst_session playSeed
#
# (under the locale the summary names). KVRL_SESSION_STEPS sets the steps per session (40); the output of
# every session that found something is kept in build/session-logs.
set -uo pipefail
cd "$(dirname "$0")/.."

minutes="${1:-10}"
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || (( minutes < 1 )); then
    echo "usage: tools/session.sh MINUTES" >&2
    exit 2
fi
steps="${KVRL_SESSION_STEPS:-40}"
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

end=$((SECONDS + minutes * 60))
sessions=0
played=0
found=()
while (( SECONDS < end )); do
    seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
    if (( sessions % 2 == 0 )); then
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
    sessions=$((sessions + 1))
    count=$(grep -c '^  #[0-9]' "$out")
    count=$((count > 0 ? count - 1 : 0))
    played=$((played + count))
    echo "=== seed $seed ($locale): $count steps, exit $status"
    grep -E '^  #[0-9]' "$out" | cut -c1-200
    if (( status != 0 )); then
        found+=("$seed ($locale)")
        grep -E '^session finding' "$out" || tail -n 20 "$out"
        echo "    (kept in $out)"
    else
        rm -f "$out"
    fi
done

echo
echo "session.sh: $sessions sessions, $played steps in $minutes minutes, ${#found[@]} with findings"
for entry in "${found[@]}"; do
    seed="${entry%% *}"
    echo "  seed $entry"
    grep -E '^session finding' "$logs/seed-$seed.txt" | sed 's/^/    /'
done
(( ${#found[@]} == 0 ))
