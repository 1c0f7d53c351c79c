#!/usr/bin/env bash
# The link report on a real terminal: its glyphs, its pauses when the page
# is full and after the report before it, and none when redirected.
source "$(dirname "$0")/lib.bash"

PROMPT='Press any key to continue\.\.\.'
make_log 30 "$WORK/day.log"
RUN="$QUILLMET --links $WORK/day.log $LNG 5.3.00"

start_command() { rm -f "$WORK/rc"; type_line "clear; $1; echo \$? > $WORK/rc"; }
wait_for_end() {
  local i
  for i in $(seq 1 100); do [ -s "$WORK/rc" ] && return 0; sleep 0.1; done
  fail "the program did not end"
}

# Alone, on 25 rows: four heading lines and 20 rows, then the prompt.
start_terminal 25 80
start_command "$RUN /x"
wait_for_screen "$PROMPT"
screen | grep -q '^┌──────────────┬─────┬' || fail "the frame is not shown as UTF-8 glyphs"
last_two=$(screen | grep -v '^$' | tail -n 2)
echo "$last_two" | head -n 1 | grep -q '^│1:1/20 ' || fail "row 20 is not right above the prompt"
screen | grep -q '1:1/21 ' && fail "row 21 was shown before the pause"
tmx send-keys -t t x
# The second page holds the rest of the table, the legend and the head of
# the last contacts; the third their end.
wait_for_screen "$PROMPT"
screen | grep -q '^R1  Session ended normally$' || fail "the legend did not follow the table"
screen | grep -q '^Last contact for 5 Mar 2000$' || fail "the last contacts did not follow the legend"
tmx send-keys -t t x
wait_for_screen "$PROMPT"
screen | grep -q '^│1:1/27 .*never' || fail "contact row 27 is not right above the prompt"
tmx send-keys -t t x
wait_for_end
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc")"
screen | grep -q "$PROMPT" && fail "the prompt was not erased"
screen | grep -q '^│1:1/30 .*never' || fail "the last contacts did not end the report"

# After the mailer table, a pause before the link report.
start_command "$RUN /m"
wait_for_screen "$PROMPT"
screen | grep -q 'Mailer usage statistics' || fail "the mailer table is not above the pause"
screen | grep -q 'Link health' && fail "the link report came before the pause"
tmx send-keys -t t x
wait_for_screen "$PROMPT"
screen | grep -q 'Link health for 5 Mar 2000' || fail "the link report did not follow"
tmx send-keys -t t x
wait_for_screen "$PROMPT"
tmx send-keys -t t x
wait_for_screen "$PROMPT"
tmx send-keys -t t x
wait_for_end
check_terminal_sane

# Redirected: no pause, no prompt, code page 437 bytes.
start_command "$RUN /m > $WORK/report.txt"
wait_for_end
grep -aq 'Press any key' "$WORK/report.txt" && fail "the prompt entered the report"
grep -aq $'^\xda\xc4' "$WORK/report.txt" || fail "the report is not in code page 437"
grep -aq '^R1  Session ended normally$' "$WORK/report.txt" || fail "the report is incomplete"
grep -aq '^Last contact for 5 Mar 2000$' "$WORK/report.txt" || fail "the last contacts are missing"
echo "links: ok"
