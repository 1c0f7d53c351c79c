#!/usr/bin/env bash
# The HTML page of a year of a busy small station: a generated log of
# 400 MiB over 366 days, and the page of the 366 days that end on its last
# day but one, measured as
#   S  the page's size in bytes (target: under 512 KiB);
#   W  quillmet writing it;
#   R  headless Chromium loading it and rendering it into a screenshot,
#      against E, the same for a page of one line: R - E is the page's own
#      load and render time (target: under 0.5 s).
#
#   bench/year_page.sh [SCRATCH_DIR]
#
# SCRATCH_DIR (default /tmp/quillmet-year-page) holds the log, the page,
# hyperfine's JSON file and the summary. QUILLMET_BENCH_RUNS sets the runs
# per command (default 10).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=${1:-/tmp/quillmet-year-page}
runs=${QUILLMET_BENCH_RUNS:-10}
build="$root/build-bench"
quillmet="$build/quillmet"
language="$root/examples/english.lng"
export TZ=UTC0

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ] || ! command -v hyperfine >/dev/null 2>&1; then
  echo "bench: needs chromium and hyperfine" >&2
  exit 1
fi

echo "== building Release into $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLMET_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target quillmet loggen

mkdir -p "$scratch"
"$build/loggen" --size 400M --days 366 --start 01.01.2025 -o "$scratch/year.log"
page=(--format html --days 366 "$scratch/year.log" "$language" 31.12.25)
"$quillmet" "${page[@]}" > "$scratch/year.html"
printf '<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>-</title></head><body><p>-</p></body></html>\n' \
  > "$scratch/empty.html"

sandbox=""
[ "$(id -u)" -ne 0 ] || sandbox="--no-sandbox"
chrome="$browser --headless $sandbox --disable-gpu --no-first-run --disable-background-networking \
--disable-component-update --disable-sync --hide-scrollbars --user-data-dir=$scratch/profile \
--window-size=1200,2000 --screenshot=$scratch/shot.png"

hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$scratch/hyperfine.json" \
  -n W "$quillmet ${page[*]} > $scratch/year.html" \
  -n E "$chrome file://$scratch/empty.html" \
  -n R "$chrome file://$scratch/year.html"

python3 - "$scratch" <<'PYTHON' | tee "$scratch/summary.txt"
import json, os, sys
scratch = sys.argv[1]
median = {r["command"]: r["median"] for r in json.load(open(f"{scratch}/hyperfine.json"))["results"]}
size = os.path.getsize(f"{scratch}/year.html")
own = median["R"] - median["E"]
print()
print(f"S  the year's page               {size:9d} bytes   {'ok' if size < 512 * 1024 else 'MISSED'}")
print(f"W  quillmet writes it            {median['W']:9.3f} s")
print(f"R  Chromium loads and renders it {median['R']:9.3f} s")
print(f"E  the same for an empty page    {median['E']:9.3f} s")
print(f"R - E  the page's own time       {own:9.3f} s   {'ok' if own < 0.5 else 'MISSED'}")
PYTHON
rm -f "$scratch/year.log"
echo "results in $scratch"
