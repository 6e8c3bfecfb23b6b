#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (KVRL_SANITIZE) into build-asan/ and runs the whole test suite there. Any
# report fails the test that caused it: undefined behaviour stops the
# program, and so does a leak that tools/lsan.supp does not name (that file
# lists only memory kept by third-party libraries). Extra arguments go to
# ctest, for example  tools/sanitize.sh -R tst_rawheader
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source tools/packages.sh
# g++ brings its own sanitizer run-times; only clang's need extra packages.
kvrl_need_packages "building Kavrel" build
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVRL_SANITIZE=ON -DKVRL_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir build-asan --output-on-failure -j2 "$@"
