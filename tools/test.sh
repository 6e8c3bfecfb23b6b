#!/usr/bin/env bash
# Installs the Debian packages the build needs (if missing), then configures,
# builds and runs every test (CTest over the Qt Test executables). Extra
# arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
kvrl_need_packages "building and testing Kavrel" build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j2 "$@"
