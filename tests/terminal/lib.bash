# Shared by the terminal tests: a tmux server of our own, fixtures, checks.
# Usage: source lib.bash QUILLMET LNGWRITE SOURCE_DIR
set -euo pipefail

QUILLMET=$1
SOURCE_DIR=$3
LNG="$SOURCE_DIR/examples/english.lng"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillmet-terminal-XXXXXX")
SOCKET="$WORK/tmux.0"
export LC_ALL=C.UTF-8 TZ=UTC0

tmx() { tmux -u -S "$SOCKET" -f /dev/null "$@"; }

cleanup() {
  tmx kill-server >/dev/null 2>&1 || true
  sleep 0.2
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen >&2 || true
  exit 1
}

# Starts a shell on a terminal of the given size.
TERMINALS=0
start_terminal() {  # rows columns
  tmx kill-server >/dev/null 2>&1 || true
  TERMINALS=$((TERMINALS + 1))
  SOCKET="$WORK/tmux.$TERMINALS"
  tmx new-session -d -s t -x "$2" -y "$1" "env -i PATH=$PATH HOME=$WORK TERM=screen LC_ALL=$LC_ALL TZ=$TZ PS1='$ ' bash --norc --noprofile"
  wait_for_screen '^\$'
}

type_line() { tmx send-keys -t t -l "$1"; tmx send-keys -t t Enter; }
screen() { tmx capture-pane -p -t t; }

# Waits until the screen shows a line matching the pattern.
wait_for_screen() {
  local i
  for i in $(seq 1 100); do
    screen | grep -q -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed: $1"
}

# Runs a command line on the terminal and waits until the shell prompt is
# back, with its exit code written into $WORK/rc.
run_to_end() {
  rm -f "$WORK/rc"
  type_line "$1; echo \$? > $WORK/rc"
  local i
  for i in $(seq 1 100); do
    [ -s "$WORK/rc" ] && return 0
    sleep 0.1
  done
  fail "the command did not end: $1"
}

# A log of 5 Mar 2000 with one session, and its traffic line, for each of
# the nodes 1:1/1 .. 1:1/N.
make_log() {  # nodes file
  local node minute
  {
    printf '\304\304\304\304\304\304\304\304\304\304  5 Mar 2000\n'
    printf '00:00:01  Mailer ready, line 1\n'
    for node in $(seq 1 "$1"); do
      minute=$(printf '%02d' $((node % 60)))
      hour=$(printf '%02d' $((node / 60 + 1)))
      printf '%s:%s:00  MDM CONNECT 28800\n' "$hour" "$minute"
      printf '%s:%s:01  Handshake started\n' "$hour" "$minute"
      printf '%s:%s:02  Remote address 1:1/%d\n' "$hour" "$minute" "$node"
      printf '%s:%s:03  Remote uses Mailer 1.0 (test)\n' "$hour" "$minute"
      printf '%s:%s:40  Session ended normally\n' "$hour" "$minute"
      printf '%s:%s:40  Sent %d bytes, received 2000 bytes\n' "$hour" "$minute" $((node * 1000))
    done
  } > "$2"
}

# Fails unless the terminal is in its normal line mode with echo.
check_terminal_sane() {
  run_to_end "stty -a > $WORK/stty"
  grep -qw -- '-icanon' "$WORK/stty" && fail "the terminal was left without line mode"
  grep -qw -- '-echo' "$WORK/stty" && fail "the terminal was left without echo"
  return 0
}
