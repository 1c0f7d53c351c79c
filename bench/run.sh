#!/usr/bin/env bash
# Times quillmet against `wc -l` on generated logs of 10 MiB and 1 GiB:
#   A  a multi-day log, with the date of its last day (the scan looks for
#      that day's separator through all the days before it);
#   B  one day of a very busy hub, with that day's date;
#   C  wc -l on each log: the cost of just reading the lines;
#   A1, B1, A2, B2  A and B on one CPU and on two (taskset), as on a small
#      machine;
#   D  B with its output on a terminal (under script), against the same
#      wrapper with the reports going to a file: the cost of the progress line.
#      Standard input stays /dev/null, so the reports do not wait for keys.
#   P  a period of seven days (--days 7) of a hub's log of the same size as
#      B's, against B per megabyte;
#   G  B's log compressed with gzip, against Z, zcat of it to /dev/null.
#   E  a year's log in one plain file (366 days of a station of about 3 MiB
#      a day) with --days 366, against wc -l on it; on all CPUs, on one and
#      on two (E1, E2): the days of the period are scanned side by side.
#   F  the same year as 52 weekly gzip'd files in one run (--log x52,
#      year.log.1.gz the newest, in the shell's glob order), against
#      F-zcat, zcat of the same files into wc -l; on all CPUs, one and two
#      (F1, F2, and the zcat rows likewise): the files' stretches are
#      decompressed and scanned side by side.
# It also measures the peak resident memory of A, B, P, E and F, and that
# of --days 30 on E's and F's logs.
# The store, on a year's log of a small station
# (366 days of 64 KiB):
#   S-save   the year saved into a new store (--days 366 --store);
#   S-year   the year reported from the store (--from/--to, no log);
#   S-month  a month (31 days) reported from the store, against
#   S-day    a day's log scanned: the 10 MiB single-day log of B.
# QUILLMET_BENCH_ONLY=store runs these rows alone, QUILLMET_BENCH_ONLY=E
# rows E and F alone.
#
#   bench/run.sh [SCRATCH_DIR]
#
# SCRATCH_DIR (default /tmp/quillmet-bench, or $QUILLMET_BENCH_DIR) holds the
# logs while the benchmark runs, and the reports, hyperfine's JSON files and
# the summary afterwards. QUILLMET_BENCH_RUNS sets the runs per command on
# the 1 GiB logs (default 10), QUILLMET_BENCH_SMALL_RUNS on the 10 MiB logs
# (default 20: their runs are short and vary more); QUILLMET_BENCH_KEEP=1
# keeps the logs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=${1:-${QUILLMET_BENCH_DIR:-/tmp/quillmet-bench}}
runs=${QUILLMET_BENCH_RUNS:-10}
small_runs=${QUILLMET_BENCH_SMALL_RUNS:-20}
build="$root/build-bench"
quillmet="$build/quillmet"
loggen="$build/loggen"
language="$root/examples/english.lng"
export TZ=UTC0
# The CPUs of the one-CPU and two-CPU rows.
cpu1=${QUILLMET_BENCH_CPU1:-1}
cpu2=${QUILLMET_BENCH_CPU2:-1,2}

# The multi-day log has a busy small station's days of 64 KiB each; the
# single-day log is all one day.
start_date=01.03.2000
start_iso=2000-03-01
day_bytes=65536
single_date=15.03.2000
single_arg=15.03.00
# The period's log: a hub's seven days from the single day's date.
period_arg=21.03.00
# Row E: a year in one file.
year_size=1098M
year_start=01.01.2025
year_last=01.01.26

install_missing() {
  local missing=()
  command -v hyperfine >/dev/null 2>&1 || missing+=(hyperfine)
  [ -x /usr/bin/time ] || missing+=(time)
  command -v script >/dev/null 2>&1 || missing+=(bsdutils)
  command -v python3 >/dev/null 2>&1 || missing+=(python3)
  command -v gzip >/dev/null 2>&1 || missing+=(gzip)
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "== installing ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

build_release() {
  echo "== building Release into $build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLMET_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target quillmet loggen
}

check_disk() {
  mkdir -p "$scratch"
  local available
  available=$(df --output=avail -B1 "$scratch" | tail -1)
  if [ "$available" -lt $((6200 * 1024 * 1024)) ]; then
    echo "bench: $scratch has $((available / 1024 / 1024)) MiB free, 6200 MiB needed" >&2
    exit 1
  fi
}

# dd.mm.yy of the last day of a multi-day log of the given size.
last_day() {
  local days=$(($1 / day_bytes))
  date -u -d "$start_iso +$((days - 1)) days" +%d.%m.%y
}

generate() {
  local size=$1 label=$2
  local days=$((size / day_bytes))
  local began ended
  began=$(date +%s.%N)
  "$loggen" --size "$size" --seed 1 --start "$start_date" --days "$days" -o "$scratch/multi-$label.log"
  "$loggen" --size "$size" --seed 1 --start "$single_date" --single-day -o "$scratch/single-$label.log"
  "$loggen" --size "$size" --seed 1 --start "$single_date" --station hub --days 7 -o "$scratch/period-$label.log"
  gzip -c "$scratch/single-$label.log" > "$scratch/single-$label.log.gz"
  ended=$(date +%s.%N)
  python3 -c "import sys; print('== generated 2 x %s into files in %.2f s: %.0f MB/s' % (sys.argv[1], float(sys.argv[3]) - float(sys.argv[2]), 2 * int(sys.argv[4]) / 1e6 / (float(sys.argv[3]) - float(sys.argv[2]))))" \
    "$label" "$began" "$ended" "$size"
  cat "$scratch/multi-$label.log" "$scratch/single-$label.log" "$scratch/period-$label.log" \
    "$scratch/single-$label.log.gz" >/dev/null
}

# A run that fails or reports nothing would make the timings meaningless.
check_reports() {
  local log=$1 day=$2 out=$3
  "$quillmet" "$log" "$language" "$day" >"$out"
  if ! grep -q "Traffic statistics for" "$out" || ! grep -q "Total:" "$out"; then
    echo "bench: no traffic table in the reports of $log" >&2
    exit 1
  fi
}

peak_rss_kib() {
  /usr/bin/time -v -o "$scratch/time.txt" "$@" >"$scratch/rss-report.txt"
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time.txt"
}

measure() {
  local label=$1 runs=$3
  local multi="$scratch/multi-$label.log" single="$scratch/single-$label.log"
  local last
  last=$(last_day "$2")
  check_reports "$multi" "$last" "$scratch/report-A-$label.txt"
  check_reports "$single" "$single_arg" "$scratch/report-B-$label.txt"
  local period="$scratch/period-$label.log" compressed="$scratch/single-$label.log.gz"
  "$quillmet" --days 7 "$period" "$language" "$period_arg" >"$scratch/report-P-$label.txt"
  grep -q "Daily summary for 15 Mar 2000 - 21 Mar 2000" "$scratch/report-P-$label.txt" ||
    { echo "bench: no daily summary in the period's reports" >&2; exit 1; }
  "$quillmet" "$compressed" "$language" "$single_arg" >"$scratch/report-G-$label.txt"
  cmp -s "$scratch/report-G-$label.txt" "$scratch/report-B-$label.txt" ||
    { echo "bench: the compressed log's reports differ from the plain log's" >&2; exit 1; }
  echo "== $label: A on the last day $last of $(( $2 / day_bytes )) days, B on $single_arg"
  hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$scratch/hyperfine-$label.json" \
    -n A "$quillmet $multi $language $last > $scratch/report-A-$label.txt" \
    -n B "$quillmet $single $language $single_arg > $scratch/report-B-$label.txt" \
    -n A1 "taskset -c $cpu1 $quillmet $multi $language $last > $scratch/report-A-$label.txt" \
    -n B1 "taskset -c $cpu1 $quillmet $single $language $single_arg > $scratch/report-B-$label.txt" \
    -n A2 "taskset -c $cpu2 $quillmet $multi $language $last > $scratch/report-A-$label.txt" \
    -n B2 "taskset -c $cpu2 $quillmet $single $language $single_arg > $scratch/report-B-$label.txt" \
    -n C-multi "wc -l $multi > $scratch/wc.txt" \
    -n C-single "wc -l $single > $scratch/wc.txt" \
    -n D "script -qfec '$quillmet $single $language $single_arg < /dev/null' /dev/null > /dev/null" \
    -n D-file "script -qfec '$quillmet $single $language $single_arg < /dev/null > $scratch/report-D-$label.txt' /dev/null > /dev/null" \
    -n P "$quillmet --days 7 $period $language $period_arg > $scratch/report-P-$label.txt" \
    -n G "$quillmet $compressed $language $single_arg > $scratch/report-G-$label.txt" \
    -n Z "zcat $compressed > /dev/null"
  # The CPU time of B on all CPUs against B on one: threads must not
  # multiply the work.
  /usr/bin/time -f "%U %S" -o "$scratch/cpu-all-$label.txt" "$quillmet" "$single" "$language" "$single_arg" >/dev/null
  /usr/bin/time -f "%U %S" -o "$scratch/cpu-one-$label.txt" taskset -c "$cpu1" "$quillmet" "$single" "$language" "$single_arg" >/dev/null
  echo "$label $(peak_rss_kib "$quillmet" "$multi" "$language" "$last") $(peak_rss_kib "$quillmet" "$single" "$language" "$single_arg") $(peak_rss_kib "$quillmet" --days 7 "$period" "$language" "$period_arg")" \
    >>"$scratch/rss.txt"
}

# Row E: --days 366 over a year's log, the days scanned side by side.
measure_year() {
  local year="$scratch/station-year.log" report="$scratch/report-E.txt"
  "$loggen" --size "$year_size" --seed 1 --start "$year_start" --days 366 -o "$year"
  "$quillmet" --days 366 "$year" "$language" "$year_last" >"$report"
  grep -q "Daily summary for 1 Jan 2025 - 1 Jan 2026" "$report" ||
    { echo "bench: no daily summary in the year's reports" >&2; exit 1; }
  QUILLMET_DAY_WORKERS=0 "$quillmet" --days 366 "$year" "$language" "$year_last" \
    >"$scratch/report-E-one-pass.txt"
  cmp -s "$report" "$scratch/report-E-one-pass.txt" ||
    { echo "bench: the days side by side report other figures than the one pass" >&2; exit 1; }
  cat "$year" >/dev/null
  echo "== E: --days 366 over $year_size"
  hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$scratch/hyperfine-E.json" \
    -n E "$quillmet --days 366 $year $language $year_last > $report" \
    -n E1 "taskset -c $cpu1 $quillmet --days 366 $year $language $year_last > $report" \
    -n E2 "taskset -c $cpu2 $quillmet --days 366 $year $language $year_last > $report" \
    -n C-year "wc -l $year > $scratch/wc.txt"
  /usr/bin/time -f "%U %S" -o "$scratch/cpu-all-E.txt" "$quillmet" --days 366 "$year" "$language" "$year_last" >/dev/null
  /usr/bin/time -f "%U %S" -o "$scratch/cpu-one-E.txt" taskset -c "$cpu1" "$quillmet" --days 366 "$year" "$language" "$year_last" >/dev/null
  echo "$(peak_rss_kib "$quillmet" --days 366 "$year" "$language" "$year_last") $(peak_rss_kib "$quillmet" --days 30 "$year" "$language" "$year_last")" \
    >"$scratch/rss-E.txt"
  measure_weekly "$year" "$report"
}

# Row F: the year of row E as 52 weekly gzip'd files (year.log.1.gz the
# newest, as logrotate names them).
measure_weekly() {
  local year=$1 report=$2 weekly="$scratch/weekly"
  rm -rf "$weekly" && mkdir -p "$weekly"
  # Day separators begin with the byte 0xC4, their date at column 13; a
  # mailer restarted within a day writes its date again. Every seventh new
  # date starts a week; the 52nd takes the year's last two days too.
  LC_ALL=C awk -v dir="$weekly" '
    /^\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4/ {
      date = substr($0, 13, 11)
      if (date != last && days++ % 7 == 0 && week < 52) week++
      last = date
    }
    { print > (dir "/week-" (week == 0 ? 1 : week)) }' "$year"
  local weeks w
  weeks=$(ls "$weekly" | wc -l)
  for w in $(seq 1 "$weeks"); do
    { gzip -c "$weekly/week-$w" >"$weekly/year.log.$((weeks - w + 1)).gz" && rm "$weekly/week-$w"; } &
  done
  wait
  local logs="" file
  for file in "$weekly"/year.log.*.gz; do logs="$logs --log $file"; done
  # shellcheck disable=SC2086
  "$quillmet" --days 366 $logs "$language" "$year_last" >"$scratch/report-F.txt"
  cmp -s "$report" "$scratch/report-F.txt" ||
    { echo "bench: the weekly files' reports differ from the year's log's" >&2; exit 1; }
  echo "== F: the year as $weeks weekly gzip'd files"
  local zcat="zcat $weekly/year.log.*.gz | wc -l > /dev/null"
  hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$scratch/hyperfine-F.json" \
    -n F "$quillmet --days 366 $logs $language $year_last > /dev/null" \
    -n F1 "taskset -c $cpu1 $quillmet --days 366 $logs $language $year_last > /dev/null" \
    -n F2 "taskset -c $cpu2 $quillmet --days 366 $logs $language $year_last > /dev/null" \
    -n F-zcat "$zcat" \
    -n F1-zcat "taskset -c $cpu1 sh -c '$zcat'" \
    -n F2-zcat "taskset -c $cpu2 sh -c '$zcat'"
  # shellcheck disable=SC2086
  echo "$(peak_rss_kib "$quillmet" --days 366 $logs "$language" "$year_last") $(peak_rss_kib "$quillmet" --days 30 $logs "$language" "$year_last")" \
    >"$scratch/rss-F.txt"
  if [ "${QUILLMET_BENCH_KEEP:-0}" != 1 ]; then rm -rf "$weekly"; fi
}

summarise_year() {
  python3 - "$scratch" <<'PYTHON' | tee -a "$scratch/summary.txt"
import json, os, sys
scratch = sys.argv[1]
def verdict(ok):
    return "ok" if ok else "MISSED"
median = {r["command"]: r["median"] for r in json.load(open(f"{scratch}/hyperfine-E.json"))["results"]}
e, e1, e2, c = median["E"], median["E1"], median["E2"], median["C-year"]
print()
print(f"Machine: {os.cpu_count()} CPUs, this process may use {len(os.sched_getaffinity(0))}")
print("Row E, --days 366 over a year's log; targets: E/C <= 8.0 on 1 CPU, <= 4.0 on 2,")
print("<= 1.0 on all; CPU time on all CPUs / on one <= 1.3; peak RSS < 32 MiB and")
print("within 4 MiB of --days 30's.")
print(f"  E  all CPUs {e:9.4f}   E/C {e / c:6.2f} {verdict(e / c <= 1.0)}")
print(f"  E1 1 CPU    {e1:9.4f}   E/C {e1 / c:6.2f} {verdict(e1 / c <= 8.0)}")
print(f"  E2 2 CPUs   {e2:9.4f}   E/C {e2 / c:6.2f} {verdict(e2 / c <= 4.0)}")
print(f"  C  wc -l    {c:9.4f}")
cpu_all = sum(map(float, open(f"{scratch}/cpu-all-E.txt").read().split()))
cpu_one = sum(map(float, open(f"{scratch}/cpu-one-E.txt").read().split()))
print(f"  CPU time of E, all CPUs / one CPU  {cpu_all:.2f} / {cpu_one:.2f} s = "
      f"{cpu_all / max(cpu_one, 1e-9):.2f}   {verdict(cpu_all <= 1.3 * cpu_one)}")
year, month = map(int, open(f"{scratch}/rss-E.txt").read().split())
print(f"  peak RSS  --days 366 {year} KiB   --days 30 {month} KiB   "
      f"{verdict(year < 32768 and abs(year - month) <= 4096)}")
median = {r["command"]: r["median"] for r in json.load(open(f"{scratch}/hyperfine-F.json"))["results"]}
print()
print("Row F, the year as 52 weekly gzip'd files; targets: F/zcat <= 1.2 on 1 CPU,")
print("<= 0.7 on 2, <= 0.25 on all; peak RSS as for E.")
for name, cpus, target in (("F", "all CPUs", 0.25), ("F1", "1 CPU   ", 1.2), ("F2", "2 CPUs  ", 0.7)):
    f, z = median[name], median[f"{name}-zcat"]
    print(f"  {name:2} {cpus} {f:9.4f}   zcat {z:9.4f}   F/zcat {f / z:5.2f} {verdict(f / z <= target)}")
year, month = map(int, open(f"{scratch}/rss-F.txt").read().split())
print(f"  peak RSS  --days 366 {year} KiB   --days 30 {month} KiB   "
      f"{verdict(year < 32768 and abs(year - month) <= 4096)}")
PYTHON
}

summarise() {
  python3 - "$scratch" <<'PYTHON' | tee "$scratch/summary.txt"
import json, sys
scratch = sys.argv[1]
rss = {}
for line in open(f"{scratch}/rss.txt"):
    label, a, b, p = line.split()
    rss[label] = (int(a), int(b), int(p))

def verdict(ok):
    return "ok" if ok else "MISSED"

import os
print()
print(f"Machine: {os.cpu_count()} cores")
print("Medians in seconds; targets: A/C <= 1.5, B/C <= 3.0, D <= 10% over B,")
print("peak RSS < 8 MiB and within 1 MiB between the 10 MiB and the 1 GiB logs,")
print("P/B per MB <= 1.2, G/Z <= 1.2.")
for label in ("10M", "1G"):
    results = json.load(open(f"{scratch}/hyperfine-{label}.json"))["results"]
    median = {r["command"]: r["median"] for r in results}
    a, b = median["A"], median["B"]
    c_multi, c_single = median["C-multi"], median["C-single"]
    d, d_file = median["D"], median["D-file"]
    print()
    print(f"{label} logs")
    print(f"  A  quillmet, multi-day log, last day  {a:9.4f}")
    print(f"  B  quillmet, single-day log           {b:9.4f}")
    print(f"  C  wc -l, multi-day log               {c_multi:9.4f}")
    print(f"  C  wc -l, single-day log              {c_single:9.4f}")
    print(f"  D  B on a terminal (script)           {d:9.4f}")
    print(f"     B to a file inside script          {d_file:9.4f}")
    a1, b1, a2, b2 = median["A1"], median["B1"], median["A2"], median["B2"]
    big = label == "1G"
    print(f"  A1 A2  on one CPU, on two            {a1:9.4f} {a2:9.4f}")
    print(f"  B1 B2  on one CPU, on two            {b1:9.4f} {b2:9.4f}")
    print(f"  A/C  all {a / c_multi:6.2f} {verdict(a / c_multi <= (1.0 if big else 1.5))}"
          f"   1 CPU {a1 / c_multi:6.2f} {verdict(a1 / c_multi <= 1.5)}"
          f"   2 CPUs {a2 / c_multi:6.2f} {verdict(a2 / c_multi <= 1.5)}")
    print(f"  B/C  all {b / c_single:6.2f} {verdict(b / c_single <= (2.0 if big else 3.0))}"
          f"   1 CPU {b1 / c_single:6.2f} {verdict(b1 / c_single <= 4.0)}"
          f"   2 CPUs {b2 / c_single:6.2f} {verdict(b2 / c_single <= 3.0)}")
    cpu_all = sum(map(float, open(f"{scratch}/cpu-all-{label}.txt").read().split()))
    cpu_one = sum(map(float, open(f"{scratch}/cpu-one-{label}.txt").read().split()))
    print(f"  CPU time of B, all CPUs / one CPU  {cpu_all:.2f} / {cpu_one:.2f} s = "
          f"{cpu_all / max(cpu_one, 1e-9):.2f}   {verdict(cpu_all <= 1.5 * cpu_one)}")
    over_file = (d / d_file - 1) * 100
    over_b = (d / b - 1) * 100
    print(f"  D over the same run to a file  {over_file:+6.1f} %   {verdict(over_file <= 10)}")
    print(f"  D over plain B                 {over_b:+6.1f} %")
    p, g, z = median["P"], median["G"], median["Z"]
    sizes = {name: os.path.getsize(f"{scratch}/{name}-{label}.log") for name in ("single", "period")}
    per_mb = (p / sizes["period"]) / (b / sizes["single"])
    print(f"  P  --days 7, a hub's week           {p:9.4f}   per MB / B {per_mb:5.2f} {verdict(per_mb <= 1.2)}")
    print(f"  G  B's log compressed               {g:9.4f}   G/Z {g / z:5.2f} {verdict(g / z <= 1.2)}")
    print(f"  Z  zcat of it                       {z:9.4f}")
    rss_a, rss_b, rss_p = rss[label]
    print(f"  peak RSS  A {rss_a} KiB   B {rss_b} KiB   P {rss_p} KiB   "
          f"{verdict(max(rss_a, rss_b, rss_p) < 8192)}")
print()
for index, name in enumerate(("A", "B", "P")):
    small, large = rss["10M"][index], rss["1G"][index]
    print(f"peak RSS of {name}: 10 MiB log {small} KiB, 1 GiB log {large} KiB, "
          f"difference {large - small:+d} KiB   {verdict(abs(large - small) <= 1024)}")
PYTHON
}

# The store rows, on a small station's year.
measure_store() {
  local year="$scratch/year.log" store="$scratch/year.qms"
  local day_log="$scratch/single-10M.log" first=2000-03-01 last=2001-03-01
  "$loggen" --size $((366 * day_bytes)) --seed 2 --start "$start_date" --days 366 -o "$year"
  [ -f "$day_log" ] ||
    "$loggen" --size $((10 * 1024 * 1024)) --seed 1 --start "$single_date" --single-day -o "$day_log"
  # Each run must give the reports it is timed for.
  rm -f "$store"
  "$quillmet" --days 366 --store "$store" "$year" "$language" "$last" > "$scratch/report-S-scan.txt"
  "$quillmet" --store "$store" --from "$first" --to "$last" > "$scratch/report-S-year.txt"
  cmp -s "$scratch/report-S-scan.txt" "$scratch/report-S-year.txt" ||
    { echo "bench: the year from the store differs from the year from the log" >&2; exit 1; }
  echo "== store: a year of $((366 * day_bytes)) bytes"
  hyperfine --style basic --warmup 1 --runs "$small_runs" --export-json "$scratch/hyperfine-store.json" \
    --prepare "rm -f $scratch/save.qms" \
    -n S-save "$quillmet --days 366 --store $scratch/save.qms $year $language $last > /dev/null"
  hyperfine --style basic --warmup 1 --runs "$small_runs" --export-json "$scratch/hyperfine-store-read.json" \
    -n S-year "$quillmet --store $store --from $first --to $last > /dev/null" \
    -n S-month "$quillmet --store $store --from 2000-12-01 --to 2000-12-31 > /dev/null" \
    -n S-day "$quillmet $day_log $language $single_arg > /dev/null"
  python3 - "$scratch" <<'PYTHON' | tee "$scratch/summary-store.txt"
import json, sys
scratch = sys.argv[1]
median = {}
for name in ("hyperfine-store.json", "hyperfine-store-read.json"):
    for r in json.load(open(f"{scratch}/{name}"))["results"]:
        median[r["command"]] = r["median"]
ok = lambda good: "ok" if good else "MISSED"
print()
print("Store, medians in seconds; target: S-month <= S-day")
print(f"  S-save   a year saved into a new store   {median['S-save']:9.4f}")
print(f"  S-year   the year from the store         {median['S-year']:9.4f}")
print(f"  S-month  a month from the store          {median['S-month']:9.4f}   "
      f"S-month/S-day {median['S-month'] / median['S-day']:5.2f} {ok(median['S-month'] <= median['S-day'])}")
print(f"  S-day    a day's log (10 MiB) scanned    {median['S-day']:9.4f}")
PYTHON
  if [ "${QUILLMET_BENCH_KEEP:-0}" != 1 ]; then rm -rf "$year" "$store" "$scratch/save.qms"; fi
}

main() {
  install_missing
  build_release
  check_disk
  if [ "${QUILLMET_BENCH_ONLY:-}" = store ]; then
    measure_store
    echo "results in $scratch"
    return
  fi
  rm -f "$scratch/rss.txt" "$scratch/summary.txt"
  if [ "${QUILLMET_BENCH_ONLY:-}" != E ]; then
    generate $((10 * 1024 * 1024)) 10M
    measure 10M $((10 * 1024 * 1024)) "$small_runs"
    generate $((1024 * 1024 * 1024)) 1G
    measure 1G $((1024 * 1024 * 1024)) "$runs"
    summarise
    measure_store
  fi
  measure_year
  summarise_year
  if [ "${QUILLMET_BENCH_KEEP:-0}" != 1 ]; then
    rm -f "$scratch"/multi-*.log "$scratch"/single-*.log "$scratch"/period-*.log "$scratch"/single-*.log.gz
    rm -f "$scratch/station-year.log"
  fi
  echo "results in $scratch"
}

main
