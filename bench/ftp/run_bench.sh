#!/usr/bin/env bash
# Uploads 1,000 files of 4 KB (one folder) and one 200 MB file to a local ProFTPD (with
# mod_digest) in active and in passive mode: with our uploader without verification, with
# our uploader verifying every file by the server's hash, and with lftp (mirror -R and put,
# which verify nothing). Each RUNS times (default 5), every run into an emptied server
# folder; prints each run, then the median and the spread (lowest to highest) of each.
# Times are whole runs of each client: start, login, upload, quit.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"
runs="${RUNS:-5}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target ftp_upload_bench >/dev/null

work="$(mktemp -d)"
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/server" "$work/root" "$work/data/tree"
for i in $(seq -w 1 1000); do head -c 4096 /dev/urandom > "$work/data/tree/f$i.bin"; done
head -c $((200 * 1024 * 1024)) /dev/urandom > "$work/data/big.bin"

/usr/bin/python3 tests/ftp/proftpd_server.py --dir "$work/server" --root "$work/root" \
  > "$work/port.txt" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port.txt" ] && break; sleep 0.1; done
port="$(head -1 "$work/port.txt")"
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done

# $1: on or off (passive mode), $2: lftp commands after the connection settings
lftp_run() {
  lftp -u tester,secret -e "set ftp:passive-mode $1; set ftp:ssl-allow no; set cmd:fail-exit yes; $2; quit" \
    "ftp://127.0.0.1:$port" >/dev/null
}
# $1: active or passive, $2: "verify" or "", $3: local path
ours() {
  local flags=()
  [ "$1" = passive ] && flags+=(--passive)
  [ "$2" = verify ] && flags+=(--verify)
  build/bench/ftp/ftp_upload_bench 127.0.0.1 "$port" tester secret "$3" "${flags[@]}" 2>/dev/null
}
seconds() { local s e; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
# The server must hold what was sent: $1 files, $2 bytes in all.
check() {
  local files bytes
  files=$(find "$work/root" -type f | wc -l)
  bytes=$(find "$work/root" -type f -printf '%s\n' | awk '{s+=$1} END {print s+0}')
  [ "$files" -eq "$1" ] && [ "$bytes" -eq "$2" ] || { echo "server holds $files files, $bytes bytes" >&2; exit 1; }
}
results="$work/results.txt"
# $1: label, $2: what per second (files or MB), $3: how many of it, $4: files, $5: bytes, then the command
measure() {
  local label="$1" unit="$2" amount="$3" files="$4" bytes="$5" t rate
  shift 5
  rm -rf "${work:?}/root"/*
  # ProFTPD holds a connection back for about 0.4 s when it comes right after a session
  # ended: a pause keeps that server delay out of every client's time.
  sleep 1
  t=$(seconds "$@")
  check "$files" "$bytes"
  rate=$(echo "$amount / $t" | bc -l)
  printf '%-34s %8.3f s %8.1f %s/s\n' "$label" "$t" "$rate" "$unit"
  echo "$label|$unit|$rate" >> "$results"
}

for run in $(seq "$runs"); do
  echo "run $run"
  for mode in active passive; do
    pasv=off; [ "$mode" = passive ] && pasv=on
    measure "tree $mode corvanta" files 1000 1000 4096000 ours "$mode" "" "$work/data/tree"
    measure "tree $mode corvanta verified" files 1000 1000 4096000 ours "$mode" verify "$work/data/tree"
    measure "tree $mode lftp" files 1000 1000 4096000 lftp_run "$pasv" "mirror -R $work/data/tree tree"
    measure "file $mode corvanta" MB 209.7152 1 209715200 ours "$mode" "" "$work/data/big.bin"
    measure "file $mode corvanta verified" MB 209.7152 1 209715200 ours "$mode" verify "$work/data/big.bin"
    measure "file $mode lftp" MB 209.7152 1 209715200 lftp_run "$pasv" "put $work/data/big.bin -o big.bin"
  done
done

echo
echo "median and spread (lowest - highest) of $runs runs"
awk -F'|' '{ key = $1; unit[key] = $2; n[key]++; v[key, n[key]] = $3; if (!(key in order)) { order[key] = ++keys; name[keys] = key } }
END {
  for (k = 1; k <= keys; k++) {
    key = name[k]; m = n[key]
    for (i = 1; i <= m; i++) a[i] = v[key, i]
    for (i = 2; i <= m; i++) { x = a[i]; j = i - 1; while (j > 0 && a[j] > x) { a[j + 1] = a[j]; j-- } a[j + 1] = x }
    median = (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
    printf "%-34s median %8.1f %s/s   spread %8.1f - %8.1f\n", key, median, unit[key], a[1], a[m]
  }
}' "$results"
