#!/usr/bin/env bash
# Pauses on a real terminal: where they come, that a key continues, that
# redirected runs never wait, and that the terminal is left as it was.
source "$(dirname "$0")/lib.bash"

PROMPT='Press any key to continue\.\.\.'
make_log 30 "$WORK/day.log"
RUN="$QUILLMET $WORK/day.log $LNG 5.3.00"

still_running() { [ ! -s "$WORK/rc" ]; }
start_command() { rm -f "$WORK/rc"; type_line "clear; $1; echo \$? > $WORK/rc"; }
wait_for_end() {
  local i
  for i in $(seq 1 100); do [ -s "$WORK/rc" ] && return 0; sleep 0.1; done
  fail "the program did not end"
}

# A 25-row screen holds four heading lines and 20 records of the traffic
# table; the prompt takes the last row, before the 21st record.
start_terminal 25 80
start_command "$RUN /t"
wait_for_screen "$PROMPT"
last_two=$(screen | grep -v '^$' | tail -n 2)
echo "$last_two" | head -n 1 | grep -q '1:1/20 ' || fail "record 20 is not right above the prompt"
echo "$last_two" | tail -n 1 | grep -q "^$PROMPT\$" || fail "the prompt is not on the last line"
screen | grep -q '1:1/21 ' && fail "record 21 was shown before the pause"
tmx send-keys -t t x
wait_for_end
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc")"
screen | grep -q "$PROMPT" && fail "the prompt was not erased"
screen | grep -A1 '1:1/20 ' | tail -n 1 | grep -q '^.1:1/21 ' || fail "record 21 does not follow record 20 where the prompt stood"
screen | grep -q 'Total traffic    : 525000 bytes' || fail "the table did not end"

# Graph, then work-load table, then traffic table: a pause after each but
# the last. A key that sends several bytes (an arrow) is one key stroke.
start_command "$RUN /gwt"
wait_for_screen "$PROMPT"
screen | grep -q '0%  │' || fail "the graph is not on the screen as UTF-8 glyphs"

tmx send-keys -t t Up
sleep 0.5
wait_for_screen "$PROMPT"
still_running || fail "the arrow key's bytes ended more than one pause"
screen | grep -q '┌────' || fail "the work-load table's frame is not shown as glyphs"
tmx send-keys -t t x
wait_for_screen "$PROMPT"
tmx send-keys -t t x
wait_for_end
check_terminal_sane

# A tall screen needs no pause between graph and work-load table.
start_terminal 40 80
start_command "$RUN /gw"
wait_for_end
screen | grep -q "$PROMPT" && fail "paused on a 40-row screen"

# Redirected output or input: no pause, no prompt.
start_terminal 25 80
start_command "$RUN > $WORK/report.txt"
wait_for_end
start_command "$RUN < /dev/null"
wait_for_end
grep -aq 'Press any key' "$WORK/report.txt" && fail "the prompt entered the report"
grep -aq 'Mailer usage statistics' "$WORK/report.txt" || fail "the report is incomplete"

# Ctrl-C while waiting ends the program and leaves the terminal sane.
# The shell drops the rest of a command line after Ctrl-C, so the exit code
# is asked for on a line of its own.
rm -f "$WORK/rc"
type_line "clear; $RUN /gw"
wait_for_screen "$PROMPT"
tmx send-keys -t t C-c
sleep 0.3
type_line "echo \$? > $WORK/rc"
wait_for_end
[ "$(cat "$WORK/rc")" = 130 ] || fail "Ctrl-C gave exit code $(cat "$WORK/rc")"
check_terminal_sane
echo "pauses: ok"
