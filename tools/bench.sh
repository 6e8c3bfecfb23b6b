#!/usr/bin/env bash
# Builds the benchmarks into build/ and runs the ones named (all of bench/
# when none is), offscreen. Installs Google Benchmark first if it is missing,
# so that bench_decoder and bench_zdfexport are built too.
#
#   tools/bench.sh [bench_NAME...]
#
# bench_liveload needs a display of its own: tools/soak.sh runs it and judges
# the result.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
kvrl_need_packages "the benchmarks" build bench
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVRL_BUILD_BENCHMARKS=ON >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for source in bench/bench_*.cpp; do
        name=$(basename "$source" .cpp)
        [ "$name" = bench_liveload ] || names+=("$name")
    done
fi
cmake --build build -j"$(nproc)" --target "${names[@]}"
for name in "${names[@]}"; do
    echo "== $name"
    QT_QPA_PLATFORM=offscreen "build/bench/$name"
done
