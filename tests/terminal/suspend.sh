#!/usr/bin/env bash
# A pause survives a stop: Ctrl-Z (or a SIGSTOP from elsewhere) and then
# `fg` show the prompt again below what the shell wrote, and one key, not
# echoed, goes on as before; while the program is stopped the shell has its
# terminal in line mode.
source "$(dirname "$0")/lib.bash"

PROMPT='Press any key to continue\.\.\.'
make_log 30 "$WORK/day.log"
RUN="$QUILLMET $WORK/day.log $LNG 5.3.00"

# The terminal's modes, read from outside.
pane_modes() { stty -a -F "$(tmx display -p -t t '#{pane_tty}')"; }
in_key_mode() { pane_modes | grep -qw -- '-icanon' && pane_modes | grep -qw -- '-echo'; }
last_line() { screen | grep -v '^$' | tail -n 1; }
# The process the terminal's shell runs in the foreground, found through
# /proc, as procps may be missing.
child_of_shell() {
  local shell status
  shell=$(tmx display -p -t t '#{pane_pid}')
  for status in /proc/[0-9]*/status; do
    if grep -q "^PPid:[[:space:]]*$shell\$" "$status" 2>/dev/null; then
      basename "$(dirname "$status")"
      return 0
    fi
  done
  fail "no program runs in the terminal's shell"
}

start_terminal 25 80
for stop in ctrl-z sigstop; do
  # The shell runs the rest of a command line when a job stops, so each
  # command goes on a line of its own.
  run_to_end "clear"
  type_line "$RUN /gw"
  wait_for_screen "$PROMPT"
  in_key_mode || fail "no key mode at the pause ($stop)"
  if [ "$stop" = ctrl-z ]; then
    tmx send-keys -t t C-z
  else
    kill -STOP "$(child_of_shell)"
  fi
  wait_for_screen 'Stopped'
  check_terminal_sane

  type_line "fg"
  for i in $(seq 1 50); do
    last_line | grep -q "^$PROMPT\$" && in_key_mode && break
    sleep 0.1
  done
  last_line | grep -q "^$PROMPT\$" || fail "the prompt was not shown again after fg ($stop)"
  # Below fg the shell names the job by its command line, over as many
  # rows as it takes (joined here), and below that stands the prompt.
  after_fg=$(tmx capture-pane -p -J -t t | sed -n '/^\$ fg$/,$p' | sed 's/ *$//' | grep -v '^$')
  [ "$(echo "$after_fg" | sed -n 2p)" = "$RUN /gw" ] || fail "the job's command line is not below fg ($stop)"
  echo "$after_fg" | sed -n 3p | grep -q "^$PROMPT\$" || fail "the prompt is not below the job's command line ($stop)"
  in_key_mode || fail "the key mode was not set again after fg ($stop)"

  tmx send-keys -t t x
  wait_for_screen 'Overall day statistics'
  screen | grep -q '^x' && fail "the key was echoed ($stop)"
  rm -f "$WORK/rc"
  type_line "echo \$? > $WORK/rc"
  for i in $(seq 1 100); do [ -s "$WORK/rc" ] && break; sleep 0.1; done
  [ "$(cat "$WORK/rc" 2>/dev/null)" = 0 ] || fail "exit code $(cat "$WORK/rc" 2>/dev/null) ($stop)"
  check_terminal_sane
done
echo "suspend: ok"
