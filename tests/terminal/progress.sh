#!/usr/bin/env bash
# The progress line reaches the terminal while the log is read, is erased at
# the end, and never enters redirected reports.
source "$(dirname "$0")/lib.bash"

make_log 300 "$WORK/day.log"
start_terminal 25 80

# Record every byte the program writes to the terminal.
tmx pipe-pane -o -t t "cat > $WORK/stream"
run_to_end "$QUILLMET $WORK/day.log $LNG 5.3.00 /x"
tmx pipe-pane -t t
sleep 0.2
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc")"
grep -aq $'\rProcessing log file 00% done\\.\\.\\.' "$WORK/stream" || fail "no 00% progress on the terminal"
grep -aq $'\rProcessing log file 100% done\\.\\.\\.' "$WORK/stream" || fail "no 100% progress on the terminal"
grep -aq $'\r                                         \r' "$WORK/stream" || fail "the progress line was not erased"
screen | grep -q 'Processing log file' && fail "the progress text stayed on the screen"

# A log from a pipe, of no known length, and a compressed one: the
# megabytes read, and the percentage of the compressed bytes.
tmx pipe-pane -o -t t "cat > $WORK/piped"
run_to_end "clear; cat $WORK/day.log | $QUILLMET - $LNG 5.3.00 /x"
tmx pipe-pane -t t
sleep 0.2
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc") from a pipe"
grep -aq $'\rProcessing log file 0 MB read\\.\\.\\.' "$WORK/piped" || fail "no megabytes read from a pipe"
grep -aq 'done\.\.\.' "$WORK/piped" && fail "a percentage of a log of unknown length"
gzip -c "$WORK/day.log" > "$WORK/day.log.gz"
tmx pipe-pane -o -t t "cat > $WORK/compressed"
run_to_end "clear; $QUILLMET $WORK/day.log.gz $LNG 5.3.00 /x"
tmx pipe-pane -t t
sleep 0.2
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc") of a compressed log"
grep -aq $'\rProcessing log file 100% done\\.\\.\\.' "$WORK/compressed" || fail "no 100% of a compressed log"
screen | grep -q 'Processing log file' && fail "the progress text stayed on the screen"

# Redirected: nothing of it in the report, nor on the screen.
run_to_end "clear; $QUILLMET $WORK/day.log $LNG 5.3.00 > $WORK/report.txt"
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc")"
grep -aq 'Processing' "$WORK/report.txt" && fail "the progress line entered the report"
grep -aq 'Total traffic' "$WORK/report.txt" || fail "the report is incomplete"
screen | grep -q 'Processing' && fail "progress shown for a redirected run"
echo "progress: ok"
