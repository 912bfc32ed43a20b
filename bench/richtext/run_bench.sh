#!/usr/bin/env bash
# Rich text editor timings: loading big.rtf's body repeated to 2 MB, and switching between two
# items of 2 KB. Usage: bench/richtext/run_bench.sh [BIG.RTF] (default ../shared/corpus/rtf/big.rtf)
set -euo pipefail
cd "$(dirname "$0")/../.."
big=${1:-../shared/corpus/rtf/big.rtf}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target converter_throughput richtext_bench >/dev/null
data=build/bench/richtext/data
mkdir -p "$data"
build/bench/converter/converter_throughput --repeat-body 2 "$big" "$data/big-2mb.rtf"
build/bench/richtext/richtext_bench "$data/big-2mb.rtf"
