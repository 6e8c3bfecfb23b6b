#!/usr/bin/env bash
# Installs the Debian packages the build needs (if missing), then configures,
# builds and runs every test (CTest over the Qt Test executables), then runs
# them once more under a German desktop locale (tools/test-locale.sh), so that
# no number in a file depends on the desktop. Further arguments go to both
# ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
kvrl_need_packages "building and testing Kavrel" build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j2 "$@"
./tools/test-locale.sh "$@"
