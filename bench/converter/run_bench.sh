#!/usr/bin/env bash
# Converter speed and memory, side by side with `unrtf --html`:
# - in-process MB/s and the ratio of `corvanta-cli convert` to unrtf (whole processes, median of
#   three) on the bodies of big.rtf and libre.rtf repeated to 8 MB, and on a generated 16 MB
#   document;
# - peak memory (/usr/bin/time -v) on big.rtf's body repeated to 32 MB, on 100 MB of one-word
#   paragraphs and on 1 M nested groups, against input + output.
# big.rtf and libre.rtf come from the shared corpus (../shared/corpus/rtf, or CORVANTA_SHARED_CORPUS)
# when it is there; without it only the generated documents are measured.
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

memory() {
  local name=$1 file=$2 out=$data/memory.out kb in_b out_b
  kb=$(/usr/bin/time -v "$cli" convert "$file" 2>&1 >"$out" | awk -F': ' '/Maximum resident set size/ {print $2}')
  in_b=$(du -b "$file" | awk '{print $1}')
  out_b=$(du -b "$out" | awk '{print $1}')
  rm -f "$out"
  printf '%-10s input %7.1f MB  output %7.1f MB  peak %7.1f MB = %4.2f x (input + output)\n' "$name" \
    "$(echo "$in_b / 1048576" | bc -l)" "$(echo "$out_b / 1048576" | bc -l)" "$(echo "$kb / 1024" | bc -l)" \
    "$(echo "$kb * 1024 / ($in_b + $out_b)" | bc -l)"
}

[ -f "$data/generated-16.rtf" ] || "$tool" --generate 16 "$data/generated-16.rtf"
[ -f "$data/words-100.rtf" ] || { printf '{\\rtf1 '; yes 'x\par ' | head -c 104857600 | tr -d '\n'; printf '}'; } >"$data/words-100.rtf"
[ -f "$data/nested-1m.rtf" ] || { printf '{\\rtf1 '; head -c 1000000 /dev/zero | tr '\0' '{'; printf 'x'; } >"$data/nested-1m.rtf"

echo "== speed"
for doc in big libre; do
  if [ -f "$shared/$doc.rtf" ]; then
    [ -f "$data/$doc-8.rtf" ] || "$tool" --repeat-body 8 "$shared/$doc.rtf" "$data/$doc-8.rtf"
    speed "$doc-8" "$data/$doc-8.rtf"
  else
    echo "$doc-8: skipped, no shared corpus at $shared"
  fi
done
speed generated-16 "$data/generated-16.rtf"

echo "== peak memory"
if [ -f "$shared/big.rtf" ]; then
  [ -f "$data/big-32.rtf" ] || "$tool" --repeat-body 32 "$shared/big.rtf" "$data/big-32.rtf"
  memory big-32 "$data/big-32.rtf"
else
  echo "big-32: skipped, no shared corpus at $shared"
fi
memory words-100 "$data/words-100.rtf"
memory nested-1m "$data/nested-1m.rtf"
printf '{\\rtf1 x}' >"$data/one-group.rtf"
base=$(/usr/bin/time -v "$cli" convert "$data/one-group.rtf" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}')
nested=$(/usr/bin/time -v "$cli" convert "$data/nested-1m.rtf" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}')
printf 'nesting    %.1f bytes per level (peak over a one-group document, per group)\n' \
  "$(echo "($nested - $base) * 1024 / 1000000" | bc -l)"
