#!/usr/bin/env bash
# One key stroke ends one pause, whatever bytes the key sends (an escape
# sequence, a UTF-8 character) and also when they arrive in pieces, as over
# a slow remote link.
source "$(dirname "$0")/lib.bash"

PROMPT='Press any key to continue\.\.\.'
make_log 220 "$WORK/day.log"

# The keys, as the bytes they send; a space parts the pieces, which reach
# the terminal 30 ms apart.
KEYS=(
  "1b 5b 41"        # Up: ESC [ A
  "1b 5b 31 35 7e"  # F5: ESC [ 1 5 ~
  "1b 4f 50"        # F1 in application mode: ESC O P
  "1b 5b 5b 41"     # F1 on the Linux console: ESC [ [ A
  "1b"              # Escape alone
  "1b 78"           # Alt+x
  "c3 bc"           # u with diaeresis
  "e2 82 ac"        # the euro sign
)

send_in_pieces() {  # bytes
  local piece first=1
  for piece in $1; do
    [ -n "$first" ] || sleep 0.03
    first=
    tmx send-keys -t t -H "$piece"
  done
}

last_record_above_prompt() {
  local last_two
  last_two=$(screen | grep -v '^$' | tail -n 2)
  echo "$last_two" | tail -n 1 | grep -q "^$PROMPT\$" || return 1
  echo "$last_two" | head -n 1 | sed -n 's/^.\(1:1\/[0-9]*\) .*/\1/p'
}

# Waits until the prompt stands below the record; then, a while later, it
# must still stand there: a key that counted twice would have gone on.
expect_pause_at() {  # record what
  local i
  for i in $(seq 1 100); do
    [ "$(last_record_above_prompt)" = "1:1/$1" ] && break
    sleep 0.1
  done
  [ "$(last_record_above_prompt)" = "1:1/$1" ] || fail "$2: no pause below record $1"
  sleep 0.5
  [ "$(last_record_above_prompt)" = "1:1/$1" ] || fail "$2: the run went on past record $1"
}

# On 25 rows the traffic table's first page holds 20 records, each further
# page 24.
start_terminal 25 80
rm -f "$WORK/rc"
type_line "clear; $QUILLMET $WORK/day.log $LNG 5.3.00 /t; echo \$? > $WORK/rc"
expect_pause_at 20 "the first page"
record=20
for key in "${KEYS[@]}"; do
  send_in_pieces "$key"
  record=$((record + 24))
  expect_pause_at "$record" "the key $key"
done
tmx send-keys -t t x
for i in $(seq 1 100); do [ -s "$WORK/rc" ] && break; sleep 0.1; done
[ "$(cat "$WORK/rc" 2>/dev/null)" = 0 ] || fail "exit code $(cat "$WORK/rc" 2>/dev/null)"
screen | grep -q 'Total traffic    : ' || fail "the table did not end"
check_terminal_sane
echo "keys: ok"
