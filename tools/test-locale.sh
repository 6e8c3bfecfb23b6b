#!/usr/bin/env bash
# Runs the test suite once more under a German desktop locale (de_DE.UTF-8: a decimal comma), as a user
# on a German desktop runs the program, so that no number in a file depends on the desktop. The locale is
# the one the build generated with localedef into build/locale; LOCPATH points the C library at it, the
# machine's own locales stay as they are.
#
# The three long fault-injection tests are left out here (about four of the five minutes the suite takes
# on 2 cores): they kill, unplug and disturb recordings, and the numbers they write and read (the raw data
# header, kavrel-zdf's verify and repair) run under this locale in tst_datastorage, tst_rawheader,
# tst_rawfilereader and the tst_zdf tests. `--all` runs them as well.
# Further arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

exclude=(-E '^(tst_recordingcrash|tst_recordingunplug|tst_streamfaults)$')
if [[ "${1:-}" == "--all" ]]; then
    exclude=()
    shift
fi

locale_dir="$PWD/build/locale"
if [[ ! -f "$locale_dir/de_DE.UTF-8/LC_NUMERIC" ]]; then
    echo "test-locale.sh: no German locale in $locale_dir (is the Debian package locales installed, and the" \
         "project built?)" >&2
    exit 1
fi

echo "Running the tests under LC_ALL=de_DE.UTF-8"
LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 LOCPATH="$locale_dir" \
    ctest --test-dir build --output-on-failure -j2 "${exclude[@]}" "$@"
