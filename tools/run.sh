#!/usr/bin/env bash
# Installs the Debian packages the build needs (if missing), configures and
# builds Kavrel, starts the virtual device (logger identity) and then Kavrel
# pointed at it through KAVREL_PORT. The device stops when Kavrel exits. To
# use a real device instead, start ./build/kavrel directly.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
kvrl_need_packages "building and running Kavrel" build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/kavrel-run.XXXXXX")
port="$run_dir/port"
device_pid=""
cleanup() {
    if [ -n "$device_pid" ]; then
        kill "$device_pid" 2>/dev/null || true
        wait "$device_pid" 2>/dev/null || true
    fi
    rm -rf "$run_dir"
}
trap cleanup EXIT

./build/tools/virtualdevice/kavrel-virtual-device --identity logger --link "$port" \
    </dev/null >"$run_dir/device.out" &
device_pid=$!
for _ in $(seq 50); do
    [ -e "$port" ] && break
    if ! kill -0 "$device_pid" 2>/dev/null; then
        echo "the virtual device did not start" >&2
        exit 1
    fi
    sleep 0.1
done
echo "virtual device on $(head -n 1 "$run_dir/device.out"), reached through $port"

status=0
KAVREL_PORT="$port" ./build/kavrel "$@" || status=$?
exit "$status"
