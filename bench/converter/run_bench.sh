#!/usr/bin/env bash
# Converter speed and memory, side by side with `unrtf --html`:
# - in-process MB/s and the ratio of `corvanta-cli convert` to unrtf (whole processes, median of
#   three) on the bodies of big.rtf and libre.rtf repeated to 8 MB;
# - peak memory (/usr/bin/time -v) on big.rtf's body repeated to 32 MB and on 100 MB of one-word
#   paragraphs, against input + output; and the cost of a level of nesting, on 1 M nested groups
#   and on 10 M nested groups that each change their formatting (\b and \b0, or \fs in turn).
# big.rtf and libre.rtf come from the shared corpus (../shared/corpus/rtf, or CORVANTA_SHARED_CORPUS)
# when it is there; without it only the memory of the generated documents is measured.
# Usage: bench/converter/run_bench.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" unrtf time bc
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target converter_throughput corvanta-cli >/dev/null

tool=build/bench/converter/converter_throughput
cli=build/cli/corvanta-cli
data=build/bench/converter/data
shared=${CORVANTA_SHARED_CORPUS:-../shared/corpus/rtf}
mkdir -p "$data"

# Median wall seconds of three runs of a command.
median_seconds() {
  local runs=() start end
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    runs+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${runs[@]}" | sort -g | sed -n 2p
}

speed() {
  local name=$1 file=$2 mb ours cli_s theirs
  mb=$(du -b "$file" | awk '{print $1 / 1048576}')
  ours=$("$tool" --repeat 3 "$file" | awk '/^TOTAL/ {print $NF == "MB/s" ? $(NF-1) : $NF}')
  cli_s=$(median_seconds "$cli" convert "$file")
  theirs=$(median_seconds unrtf --html "$file")
  printf '%-10s %6.2f MB  in-process %7.2f MB/s | corvanta-cli %6.3f s | unrtf --html %6.3f s | cli %5.2fx unrtf\n' \
    "$name" "$mb" "$ours" "$cli_s" "$theirs" "$(echo "$theirs / $cli_s" | bc -l)"
}

peak_kb() {
  /usr/bin/time -v "$cli" convert "$1" 2>&1 >"${2:-/dev/null}" | awk -F': ' '/Maximum resident set size/ {print $2}'
}

memory() {
  local name=$1 file=$2 out=$data/memory.out kb in_b out_b
  kb=$(peak_kb "$file" "$out")
  in_b=$(du -b "$file" | awk '{print $1}')
  out_b=$(du -b "$out" | awk '{print $1}')
  rm -f "$out"
  printf '%-10s input %7.1f MB  output %7.1f MB  peak %7.1f MB = %4.2f x (input + output)\n' "$name" \
    "$(echo "$in_b / 1048576" | bc -l)" "$(echo "$out_b / 1048576" | bc -l)" "$(echo "$kb / 1024" | bc -l)" \
    "$(echo "$kb * 1024 / ($in_b + $out_b)" | bc -l)"
}

# Peak memory over that of a one-group document, per level; the input, which the converter holds
# whole, is part of it.
nesting() {
  local name=$1 file=$2 levels=$3 base kb in_b
  printf '{\\rtf1 x}' >"$data/one-group.rtf"
  base=$(peak_kb "$data/one-group.rtf")
  kb=$(peak_kb "$file")
  in_b=$(du -b "$file" | awk '{print $1}')
  printf '%-14s %5.1f bytes per level, of which input %4.1f (peak %.1f MB, %d levels)\n' "$name" \
    "$(echo "($kb - $base) * 1024 / $levels" | bc -l)" "$(echo "$in_b / $levels" | bc -l)" \
    "$(echo "$kb / 1024" | bc -l)" "$levels"
}

# N nested groups, each opening with the next of the given keywords in turn.
nested() {
  python3 -c 'import sys; n, words = int(sys.argv[1]), sys.argv[2:]
sys.stdout.write("{\\rtf1 " + "".join("{" + words[i % len(words)] for i in range(n)) + "x}")' "$@"
}

[ -f "$data/words-100.rtf" ] || python3 -c 'import sys; sys.stdout.write("{\\rtf1 " + "x\\par " * (100 * 2**20 // 6) + "}")' >"$data/words-100.rtf"
[ -f "$data/nested-1m.rtf" ] || nested 1000000 "" >"$data/nested-1m.rtf"
[ -f "$data/nested-bold-10m.rtf" ] || nested 10000000 '\b ' '\b0 ' >"$data/nested-bold-10m.rtf"
[ -f "$data/nested-size-10m.rtf" ] || nested 10000000 '\fs20 ' '\fs24 ' >"$data/nested-size-10m.rtf"

echo "== speed"
for doc in big libre; do
  if [ -f "$shared/$doc.rtf" ]; then
    [ -f "$data/$doc-8.rtf" ] || "$tool" --repeat-body 8 "$shared/$doc.rtf" "$data/$doc-8.rtf"
    speed "$doc-8" "$data/$doc-8.rtf"
  else
    echo "$doc-8: skipped, no shared corpus at $shared"
  fi
done

echo "== peak memory"
if [ -f "$shared/big.rtf" ]; then
  [ -f "$data/big-32.rtf" ] || "$tool" --repeat-body 32 "$shared/big.rtf" "$data/big-32.rtf"
  memory big-32 "$data/big-32.rtf"
else
  echo "big-32: skipped, no shared corpus at $shared"
fi
memory words-100 "$data/words-100.rtf"

echo "== nesting"
nesting nested-1m "$data/nested-1m.rtf" 1000000
nesting nested-bold-10m "$data/nested-bold-10m.rtf" 10000000
nesting nested-size-10m "$data/nested-size-10m.rtf" 10000000
