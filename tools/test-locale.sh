#!/usr/bin/env bash
# Runs the test suite once more under a German desktop locale (de_DE.UTF-8: a decimal comma), as a user
# on a German desktop runs the program, so that no number in a file depends on the desktop. The locale is
# the one the build generated with localedef into build/locale; LOCPATH points the C library at it, the
# machine's own locales stay as they are.
#
# Every test runs. The three long fault-injection tests (tst_recordingcrash, tst_recordingunplug,
# tst_streamfaults) run shorter than in the first pass unless the caller set their lengths: what they
# check does not depend on the number of trials, and the first pass runs them at full length.
# Further arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

locale_dir="$PWD/build/locale"
if [[ ! -f "$locale_dir/de_DE.UTF-8/LC_NUMERIC" ]]; then
    echo "test-locale.sh: no German locale in $locale_dir (is the Debian package locales installed, and the" \
         "project built?)" >&2
    exit 1
fi

echo "Running the tests under LC_ALL=de_DE.UTF-8"
LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 LOCPATH="$locale_dir" \
    KVRL_FAULT_TRIALS="${KVRL_FAULT_TRIALS:-5}" \
    KVRL_STREAMFAULTS_SECONDS="${KVRL_STREAMFAULTS_SECONDS:-10}" \
    ctest --test-dir build --output-on-failure -j2 "$@"
