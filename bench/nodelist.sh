#!/usr/bin/env bash
# The memory and time a nodelist of a million lines takes: a run on the
# example station with --nodelist, plain and compressed with gzip, against
# the same run without it, each under /usr/bin/time -v. The reader keeps
# only the names the run asks for, so the peak memory should stay that of
# the run without a nodelist, whatever the nodelist's size.
#
#   bench/nodelist.sh [SCRATCH_DIR]
#
# SCRATCH_DIR (default /tmp/quillmet-nodelist) holds the generated nodelist
# while the script runs; QUILLMET_NODELIST_LINES sets its size (default
# 1000000). Needs a build in build/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=${1:-/tmp/quillmet-nodelist}
lines=${QUILLMET_NODELIST_LINES:-1000000}
quillmet="$root/build/quillmet"
export TZ=UTC0
mkdir -p "$scratch"
trap 'rm -f "$scratch/nodelist.txt" "$scratch/nodelist.gz" "$scratch"/out.* "$scratch"/time.*' EXIT

# Zones of 50 nets of 400 nodes, a hub every 50 nodes, a comment every
# 1000 lines; the example station's nets come first.
awk -v lines="$lines" 'BEGIN {
  n = 0
  printf ";S Generated nodelist of %d lines\r\n", lines; n++
  for (zone = 2; n < lines; zone++) {
    printf "Zone,%d,Zone_%d,Somewhere,Coordinator,-Unpublished-,300,CM\r\n", zone, zone; n++
    for (net = 1; net <= 50 && n < lines; net++) {
      number = (zone == 2 && net == 1) ? 5020 : zone * 100 + net
      printf "Host,%d,Net_%d,Town,Host_Sysop,7-095-555-0000,9600,CM,XA\r\n", number, number; n++
      for (node = 1; node <= 400 && n < lines; node++) {
        keyword = node % 50 == 0 ? "Hub" : ""
        printf "%s,%d,System_%d_%d_%d,Town,Sysop_Name,7-095-555-%04d,33600,CM,XA,V34\r\n",
               keyword, node, zone, number, node, node; n++
        if (n % 1000 == 0 && n < lines) { printf ";A comment line\r\n"; n++ }
      }
    }
  }
}' > "$scratch/nodelist.txt"
gzip -c "$scratch/nodelist.txt" > "$scratch/nodelist.gz"
echo "nodelist: $(wc -l < "$scratch/nodelist.txt") lines, $(stat -c %s "$scratch/nodelist.txt") bytes;" \
     "gzip $(stat -c %s "$scratch/nodelist.gz") bytes"

measure() {
  local name=$1
  shift
  /usr/bin/time -v "$quillmet" "$@" > "$scratch/out.$name" 2> "$scratch/time.$name"
  local rss elapsed
  rss=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$scratch/time.$name")
  elapsed=$(sed -n 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): //p' "$scratch/time.$name")
  printf '%-10s peak %6s KiB  elapsed %s\n' "$name" "$rss" "$elapsed"
}

args=(--format json "$root/examples/station.log" "$root/examples/english.lng" 19.12.26)
measure without "${args[@]}"
measure plain --nodelist "$scratch/nodelist.txt" "${args[@]}"
measure gzip --nodelist "$scratch/nodelist.gz" "${args[@]}"
cmp -s "$scratch/out.plain" "$scratch/out.gzip" || { echo "plain and gzip differ" >&2; exit 1; }
echo "names found: $(grep -c '"systemName": "' "$scratch/out.plain")"
