#!/usr/bin/env bash
# corvanta-cli sync of the large project's built site (with 100 images of 48 KB) to a local
# ProFTPD with mod_digest, side by side with lftp's mirror -R, RUNS times (default 3):
#   first run into an empty folder: corvanta-cli sync (each file verified by XSHA1), the same
#     with verification off (lftp verifies nothing) and lftp mirror -R;
#   second run, nothing changed: corvanta-cli sync --size-only, corvanta-cli sync (hash
#     comparison of every file) and lftp mirror -R --only-newer; beside them corvanta-cli
#     upload --dry-run, which starts, opens the database and scans the output folder but
#     never connects: the part of the second run that is not FTP.
# Times are whole runs of each client (start, login, work, quit), with a pause before each run:
# back-to-back connections to ProFTPD cost about 0.28 s each. Medians of each line close the output.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" lftp
runs="${RUNS:-3}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target corvanta-cli build_bench >/dev/null

work="$(mktemp -d)"
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
# The project's output folder and the settings resolve inside the work folder.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME/Documents" "$work/server" "$work/root/site"

build/bench/build_bench --database "$work/large.fdb" --benchmark_filter=NONE >/dev/null 2>&1
site="$(build/cli/corvanta-cli build --database "$work/large.fdb" | sed -n 's/^Build complete: [0-9]* files in //p')"
mkdir -p "$site/images"
for i in $(seq -w 1 100); do head -c 49152 /dev/urandom > "$site/images/picture-$i.jpg"; done
files=$(find "$site" -type f | wc -l)
bytes=$(find "$site" -type f -printf '%s\n' | awk '{s+=$1} END {print s+0}')
echo "site: $files files, $bytes bytes in $site"

/usr/bin/python3 tests/ftp/proftpd_server.py --dir "$work/server" --root "$work/root" > "$work/port.txt" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port.txt" ] && break; sleep 0.1; done
port="$(head -1 "$work/port.txt")"
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
printf 'secret\n' > "$work/pw"

corvanta() {
  build/cli/corvanta-cli sync --database "$work/large.fdb" --server "127.0.0.1:$port" --user tester \
    --password-file "$work/pw" --folder site "$@" | tail -1 >&2
}
# The user's settings with verification off, for the first run that lftp is measured against.
mkdir -p "$work/unverified/Tessivon"
printf '[2.0]\nFTP\\VerifyUploads=false\n' > "$work/unverified/Tessivon/Corvanta.conf"
corvanta_unverified() { XDG_CONFIG_HOME="$work/unverified" corvanta; }
corvanta_local() { build/cli/corvanta-cli upload --dry-run --database "$work/large.fdb" >/dev/null; }
lftp_run() {
  lftp -u tester,secret -e "set ftp:passive-mode off; set ftp:ssl-allow no; set cmd:fail-exit yes; $1; quit" \
    "ftp://127.0.0.1:$port" >/dev/null
}
seconds() { local s e; sleep 1; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
check() { # the server folder $1 must hold the whole site
  local n b
  n=$(find "$work/root/$1" -type f | wc -l)
  b=$(find "$work/root/$1" -type f -printf '%s\n' | awk '{s+=$1} END {print s+0}')
  [ "$n" -eq "$files" ] && [ "$b" -eq "$bytes" ] || { echo "server $1 holds $n files, $b bytes" >&2; exit 1; }
}
rate() { echo "$bytes / $1 / 1048576" | bc -l; }
# Prints one result line and keeps it for the medians.
result() { printf "$@" | tee -a "$work/results"; }

for run in $(seq "$runs"); do
  rm -rf "${work:?}/root/site" "${work:?}/root/mirror"; mkdir "$work/root/site"
  t=$(seconds corvanta); check site
  result 'run %s first  corvanta sync                 %6.3f s  %5.1f MB/s\n' "$run" "$t" "$(rate "$t")"
  rm -rf "${work:?}/root/site"; mkdir "$work/root/site"
  t=$(seconds corvanta_unverified); check site
  result 'run %s first  corvanta sync, no verifying   %6.3f s  %5.1f MB/s\n' "$run" "$t" "$(rate "$t")"
  t=$(seconds lftp_run "mirror -R \"$site\" mirror"); check mirror
  result 'run %s first  lftp mirror -R                %6.3f s  %5.1f MB/s\n' "$run" "$t" "$(rate "$t")"
  t=$(seconds corvanta --size-only)
  result 'run %s second corvanta sync --size-only     %6.3f s\n' "$run" "$t"
  t=$(seconds corvanta)
  result 'run %s second corvanta sync (hashes)        %6.3f s\n' "$run" "$t"
  t=$(seconds corvanta_local)
  result 'run %s second corvanta upload --dry-run     %6.3f s\n' "$run" "$t"
  t=$(seconds lftp_run "mirror -R --only-newer \"$site\" mirror")
  result 'run %s second lftp mirror -R --only-newer   %6.3f s\n' "$run" "$t"
done

echo "medians of $runs runs:"
python3 - "$work/results" <<'PY'
import re, statistics, sys
times = {}
for line in open(sys.argv[1]):
    m = re.match(r"run \d+ (.*?)\s+([\d.]+) s", line)
    times.setdefault(m.group(1), []).append(float(m.group(2)))
for name, t in times.items():
    print(f"  {name:40} {statistics.median(t):6.3f} s  ({min(t):.3f}-{max(t):.3f})")
PY
