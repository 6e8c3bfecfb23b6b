#!/usr/bin/env bash
# Configures, builds and starts Kavrel.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
exec ./build/kavrel "$@"
