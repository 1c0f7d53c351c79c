#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets from the test fixtures:
#   bash fuzz/make-seeds.sh
# Inputs found by fuzzing are kept beside the seeds in the same directories.
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=fuzz/corpus
mkdir -p "$corpus"/language_file "$corpus"/template_match "$corpus"/whole_run \
  "$corpus"/compressed_log

# The language file: the example's, and its first bytes, header and index.
cp examples/english.lng "$corpus"/language_file/seed-english
head -c 32 examples/english.lng > "$corpus"/language_file/seed-header
head -c 120 examples/english.lng > "$corpus"/language_file/seed-index

# The matcher: field byte, capacity byte, template, NUL, text.
i=0
seed_match() {
  printf '%s%s%s\0%s' "$1" "$2" "$3" "$4" > "$corpus"/template_match/seed-$i
  i=$((i + 1))
}
seed_match '1' '9' 'Sent %1 bytes, received %2 bytes' 'Sent 1024 bytes, received 77 bytes'
seed_match '2' '5' 'Sent %1 bytes, received %2 bytes' 'Sent 1024 bytes, received 77 bytes.'
seed_match '1' '!' 'Remote %1' 'Remote 1:234/56 ok'
seed_match '3' '(' '%1 %2 %3' 'Prog 1.0 extra words'
seed_match '1' '2' 'Call to %1' 'Call to '
seed_match '1' '2' '5%%1' '5%x'
seed_match '2' '3' '%1%2x' 'abcx'
seed_match '0' '0' '50% off' '50% off'
seed_match '2' '#' 'Remote uses %1 %2 (%3)' 'Remote uses FrontDoor 2.33 (registered)'

# A whole run: control bytes, the language file's length, the language
# file, the log. The first control byte picks the date of the log's day.
seed_run() {
  local name=$1 control=$2 log=$3
  local size
  size=$(stat -c %s examples/english.lng)
  {
    printf "\\x$(printf %02x "$control")\\x11"
    printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size >> 8)))"
    cat examples/english.lng "$log"
  } > "$corpus"/whole_run/seed-$name
}
seed_run day 0x30 tests/data/runs/day.log
seed_run systems 0x71 tests/data/runs/systems.log
seed_run station 0x9e examples/station.log
seed_run next-day 0x13 tests/data/runs/day.log

# A compressed log: one member, two members one after the other, one cut
# short, one of an empty log.
gzip -9 -n -c tests/data/runs/day.log > "$corpus"/compressed_log/seed-day
cat "$corpus"/compressed_log/seed-day "$corpus"/compressed_log/seed-day > "$corpus"/compressed_log/seed-two-members
head -c 200 "$corpus"/compressed_log/seed-day > "$corpus"/compressed_log/seed-cut
gzip -9 -n -c /dev/null > "$corpus"/compressed_log/seed-empty

# A list of expected links, a NUL, a nodelist.
mkdir -p "$corpus"/link_lists
printf '# links\n2:5020/52\n2:5020/52.7@fidonet\nbad\n1:234/56\n\0;S list\r\nZone,2,Europe,x,x,x,300\r\nHost,5020,Net_5020,x,x,x,300\r\nHub,52,Hub_52,x,x,x,300\r\n,7,Node_7,x,x,x,300\r\nZone,1,North,x,x,x,300\r\nRegion,10,R,x,x,x,300\r\nHost,234,N,x,x,x,300\r\n,56,Fifty_Six,x,x,x,300,CM\r\nbroken\r\n\x1a' \
  > "$corpus"/link_lists/seed-lists
printf '1:1/1\n\0,1,Before_A_Zone,x,x,x,300\n' > "$corpus"/link_lists/seed-no-zone
# A store file: small pages, two days with a row in every table, and the
# same cut short and with a value no save writes.
mkdir -p "$corpus"/store_file
store_seed() {
  local name=$1 extra=$2
  rm -f "$corpus"/store_file/seed-"$name"
  {
    echo "PRAGMA page_size = 512;"
    cat doc/quillmet-store.sql
    cat <<'SQL'
INSERT INTO days VALUES (1, '2026-12-19', 1797638400, 1797724800, 0, -1, '19 Dec 2026',
  '20 Dec 2026', 1, 0, 3, 2, 1, 5000, 7000, 600, 12000, 87, '1044000', '12000');
INSERT INTO days VALUES (2, '2026-12-20', 1797724800, 1797811200, 0, 2, '20 Dec 2026',
  '21 Dec 2026', 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, '-170141183460469231731687303715884105728', '0');
WITH RECURSIVE h(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM h WHERE n < 23)
  INSERT INTO hours SELECT d, n, 60, 120, 0, 30, 3600 FROM h, (SELECT 1 AS d UNION SELECT 2);
INSERT INTO traffic VALUES (1, 0, 2, 5020, 52, 0, 5000, 7000, 100, 300, 33600, 2, 87,
  '1044000', '12000', 'Argus', '3.210', 'registered');
INSERT INTO traffic VALUES (1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, '0', '0', '', '', '');
INSERT INTO session_ends VALUES (1, 0, 26, 'Session with %1 ended');
INSERT INTO session_ends VALUES (1, 1, 27, 'Session aborted');
INSERT INTO links VALUES (1, 0, 2, 5020, 52, 0, 3, 2, 1, 1, 0);
INSERT INTO link_endings VALUES (1, 0, 0, 1);
INSERT INTO link_endings VALUES (1, 0, 1, 1);
SQL
    echo "$extra"
  } | sqlite3 "$corpus"/store_file/seed-"$name"
}
store_seed two-days ""
store_seed bad-hour "UPDATE hours SET hour = 24 WHERE hour = 23 AND day_id = 1;"
store_seed wide-ending "UPDATE link_endings SET session_end = 4000000000 WHERE session_end = 1;"
head -c 3000 "$corpus"/store_file/seed-two-days > "$corpus"/store_file/seed-cut
