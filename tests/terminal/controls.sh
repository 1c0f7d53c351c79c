#!/usr/bin/env bash
# Remote mailer strings that hold control bytes: escape sequences, a bell, a
# carriage return. On a real terminal none of them acts: no colour, no new
# window title, no cleared screen, no row written over. A UTF-8 terminal
# shows each as the picture a PC console draws for it, a terminal of the C
# locale as "?".
source "$(dirname "$0")/lib.bash"

PROMPT='Press any key to continue\.\.\.'

# Three sessions: a name that turns the text red and a version that goes
# back to the start of the row; a name that sets the window's title and
# clears the screen; then a name with a tab, after them, which the red
# would colour.
hostile_log() {
  local mailers=(
    $'ctl\x01\x07\x1b[31mred\x7f \rCR (x)'
    $'\x1b]0;PWNED\x07\x1b[2J 1.0 (y)'
    $'Tab\there 1.0 (z)'
  )
  local node
  {
    printf '\304\304\304\304\304\304\304\304\304\304  5 Mar 2000\n'
    printf '00:00:01  Mailer ready, line 1\n'
    for node in 1 2 3; do
      printf '0%d:00:00  MDM CONNECT 28800\n' "$node"
      printf '0%d:00:01  Handshake started\n' "$node"
      printf '0%d:00:02  Remote address 1:1/%d\n' "$node" "$node"
      printf '0%d:00:03  Remote uses %s\n' "$node" "${mailers[node - 1]}"
      printf '0%d:00:40  Session ended normally\n' "$node"
      printf '0%d:00:40  Sent 1000 bytes, received 2000 bytes\n' "$node"
    done
  } > "$1"
}
hostile_log "$WORK/hostile.log"

title() { tmx display -p -t t '#{pane_title}'; }
colours() { tmx capture-pane -p -e -t t; }

# Runs the traffic and mailer tables under a mark that a cleared screen
# would wipe, and goes on at the pause between them.
show_tables() {  # environment [option]
  rm -f "$WORK/rc"
  type_line "clear; echo MARK-BEFORE; $1 $QUILLMET ${2:-} $WORK/hostile.log $LNG 5.3.00 /tm; echo \$? > $WORK/rc"
  wait_for_screen "$PROMPT"
  tmx send-keys -t t x
  local i
  for i in $(seq 1 100); do [ -s "$WORK/rc" ] && break; sleep 0.1; done
  [ "$(cat "$WORK/rc" 2>/dev/null)" = 0 ] || fail "exit code $(cat "$WORK/rc" 2>/dev/null) ($1)"
}

check_nothing_acted() {  # what
  screen | grep -q '^MARK-BEFORE$' || fail "the screen was cleared ($1)"
  screen | grep -q 'Traffic statistics for 5 Mar 2000' || fail "the table's title is gone ($1)"
  colours | grep -q $'\e\\[' && fail "the screen has colours or attributes ($1)"
  title | grep -q PWNED && fail "the window's title was set ($1)"
  # The carriage return would have put "CR" over the start of the row. A
  # terminal of the C locale drops the frame's bytes, which are not UTF-8.
  screen | grep -q '^.1:1/1 .*ctl' || fail "the row of 1:1/1 was written over ($1)"
  # A tab would have moved on to the next tab stop.
  screen | grep -q '1:1/3 .*Tab.here 1\.0 z' || fail "the row after them is not whole ($1)"
  return 0
}

start_terminal 50 80
title_before=$(title)
show_tables ""
check_nothing_acted "UTF-8"
screen | grep -q '^.1:1/1 .*│ctl☺•←\[31mred⌂ ♪C►│$' || fail "no pictures in the traffic table"
screen | grep -q '^│←\]0;PWNED•←\[2J\.*1│$' || fail "no pictures in the mailer table"
screen | grep -q '^│Tab○here\.*1│$' || fail "no picture of the tab in the mailer table"
[ "$(title)" = "$title_before" ] || fail "the window's title changed to $(title)"

# --utf8 converts wherever the report goes, and so shows the pictures on a
# terminal of the C locale as well.
show_tables "LC_ALL=C" "--utf8"
check_nothing_acted "C locale, --utf8"
screen | grep -q '^.1:1/1 .*│ctl☺•←\[31mred⌂ ♪C►│$' || fail "no pictures with --utf8"

# A terminal whose locale is not UTF-8 gets the report's bytes, but for
# each control byte of the log a "?".
show_tables "LC_ALL=C"
check_nothing_acted "C locale"
screen | grep -q 'ctl???\[31mred? ?C' || fail "no question marks in the traffic table"
screen | grep -q '?\]0;PWNED??\[2J\.*1' || fail "no question marks in the mailer table"
check_terminal_sane
echo "controls: ok"
