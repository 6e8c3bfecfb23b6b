#!/usr/bin/env bash
# Builds the Debian package from the build in build/ (tools/test.sh makes
# one; it is built here if it is missing) and checks its desktop metadata.
#
#   tools/package.sh          build build/package/kavrel_<version>_<arch>.deb
#   tools/package.sh --try    also install it with apt-get, start the installed
#                             kavrel under Xvfb and quit it, run the installed
#                             kavrel-zdf on a recording, and remove the
#                             package again (needs root or sudo; CI does this)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source tools/packages.sh

try=0
case "${1:-}" in
    --try) try=1 ;;
    "") ;;
    *) echo "usage: $0 [--try]" >&2; exit 2 ;;
esac

kvrl_need_packages "building Kavrel" build
kvrl_need_packages "building and checking the Debian package" package
if [ "$try" -eq 1 ]; then
    kvrl_need_packages "trying the installed program on a display of its own" display
fi

started=$(date +%s)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the package holds; in CI everything is built already.
cmake --build build -j"$(nproc)" --target kavrel kavrel-zdf kavrel-virtual-device kvrl_desktop_icons >build/package-build.log || {
    cat build/package-build.log >&2
    exit 1
}

# The metadata as it goes into the package.
desktop-file-validate resources/desktop/example.zelquarin.kavrel.desktop
appstreamcli validate --no-net --pedantic resources/desktop/example.zelquarin.kavrel.metainfo.xml

rm -rf build/package
(cd build && cpack -G DEB -B "$root/build/package" >cpack.log 2>&1) || {
    cat build/cpack.log >&2
    exit 1
}
deb=$(ls build/package/kavrel_*.deb)
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB, $(( $(date +%s) - started )) s)"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

[ "$try" -eq 1 ] || exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/kavrel-package.XXXXXX")
xvfb_pid=""
kavrel_pid=""
cleanup() {
    for pid in "$kavrel_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$run_dir"
}
trap cleanup EXIT

if dpkg-query -W -f='${db:Status-Status}' kavrel 2>/dev/null | grep -qx installed; then
    echo "package: kavrel is installed already; remove it first" >&2
    exit 1
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$root/$deb" >"$run_dir/install.log" 2>&1 || {
    cat "$run_dir/install.log" >&2
    exit 1
}
echo "package: installed"
status=0
check() { # description, command...
    local what=$1
    shift
    if "$@" >>"$run_dir/check.log" 2>&1; then
        echo "  ok      $what"
    else
        echo "  FAILED  $what" >&2
        status=1
    fi
}
for file in /usr/bin/kavrel /usr/bin/kavrel-zdf /usr/bin/kavrel-virtual-device \
    /usr/share/applications/example.zelquarin.kavrel.desktop \
    /usr/share/metainfo/example.zelquarin.kavrel.metainfo.xml \
    /usr/share/mime/packages/example.zelquarin.kavrel.xml \
    /usr/share/icons/hicolor/48x48/apps/example.zelquarin.kavrel.png \
    /usr/share/icons/hicolor/scalable/apps/example.zelquarin.kavrel.svg; do
    check "$file" test -e "$file"
done
# Every library of the installed programs resolves, the private one through
# their RUNPATH.
for program in kavrel kavrel-zdf kavrel-virtual-device; do
    check "$program finds its libraries" bash -c "out=\$(ldd /usr/bin/$program) && ! grep -q 'not found' <<<\"\$out\""
done

# The installed program on a display of its own, in an empty home and working
# directory: it starts, shows its window, and quits on Ctrl+Q like a user's.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run_dir/display" >"$run_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 100); do
    display=$(head -n 1 "$run_dir/display" 2>/dev/null || true)
    [ -n "$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$display" ]; then
    echo "package: Xvfb did not start" >&2
    exit 1
fi
mkdir -p "$run_dir/home" "$run_dir/work"
(cd "$run_dir/work" && exec env -i PATH=/usr/bin:/bin HOME="$run_dir/home" DISPLAY=":$display" \
    XDG_RUNTIME_DIR="$run_dir" QT_QPA_PLATFORM=xcb kavrel >"$run_dir/kavrel.out" 2>&1) &
kavrel_pid=$!
# The window may be found before it is mapped, and a key may come before the
# program listens: look for the visible window and press Ctrl+Q once a second
# until the program has ended.
window=""
quit_status=""
for attempt in $(seq 30); do
    if ! kill -0 "$kavrel_pid" 2>/dev/null; then
        quit_status=0
        wait "$kavrel_pid" || quit_status=$?
        kavrel_pid=""
        break
    fi
    if [ $((attempt % 2)) -eq 0 ]; then
        found=$(DISPLAY=":$display" xdotool search --onlyvisible --name '^Kavrel' 2>/dev/null | head -n 1 || true)
        if [ -n "$found" ]; then
            window=$found
            # No window manager here: give the window the keyboard focus directly.
            DISPLAY=":$display" xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+q 2>/dev/null || true
        fi
    fi
    sleep 0.5
done
check "kavrel shows its window" test -n "$window"
check "kavrel quits on Ctrl+Q with exit status 0" test "$quit_status" = 0
check "kavrel's log ends with its shutdown" grep -q "shutting down the core" "$run_dir/work/log.txt"
check "kavrel loaded its German catalogue" grep -q "lang_de.qm was successful" "$run_dir/work/log.txt"

# A recording from the fuzz seeds, which are real outputs of the program.
check "kavrel-zdf verify on a recording" kavrel-zdf verify fuzz/corpus/zdf/recording-2ch
check "kavrel-zdf info on a recording" kavrel-zdf info fuzz/corpus/zdf/recording-2ch

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq kavrel >"$run_dir/remove.log" 2>&1 || {
    cat "$run_dir/remove.log" >&2
    status=1
}
check "the package is removed" bash -c "! dpkg-query -W -f='\${db:Status-Status}' kavrel 2>/dev/null | grep -qx installed"
for file in /usr/bin/kavrel /usr/lib/kavrel /usr/lib/*-linux-gnu/kavrel \
    /usr/share/applications/example.zelquarin.kavrel.desktop; do
    check "$file is gone" test ! -e "$file"
done
if [ "$status" -ne 0 ]; then
    echo "package: the installed program failed a check; its output:" >&2
    cat "$run_dir/check.log" "$run_dir/kavrel.out" >&2
    [ -f "$run_dir/work/log.txt" ] && cat "$run_dir/work/log.txt" >&2
fi
echo "package: tried in $(( $(date +%s) - started )) s"
exit "$status"
