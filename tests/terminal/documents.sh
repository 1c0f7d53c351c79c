#!/usr/bin/env bash
# A document written to the terminal (--format json, csv, html) is all that
# reaches it: no progress line, and no pause where the text reports would
# wait for a key. --utf8 gives the glyphs on a terminal whose locale is not
# UTF-8.
source "$(dirname "$0")/lib.bash"

make_log 300 "$WORK/day.log"
start_terminal 25 80

for format in json csv html; do
  tmx pipe-pane -o -t t "cat > $WORK/stream.$format"
  # The run must end without a key; run_to_end fails if it waits.
  run_to_end "clear; $QUILLMET --format $format $WORK/day.log $LNG 5.3.00"
  tmx pipe-pane -t t
  sleep 0.2
  [ "$(cat "$WORK/rc")" = 0 ] || fail "$format: exit code $(cat "$WORK/rc")"
  grep -aq 'Processing log file' "$WORK/stream.$format" && fail "$format: a progress line"
  grep -aq 'Press any key' "$WORK/stream.$format" && fail "$format: a pause"
  grep -aq 'Quillmet/2' "$WORK/stream.$format" && fail "$format: the banner"
  grep -aq '1:1/300' "$WORK/stream.$format" || fail "$format: the document did not reach the terminal"
done

# The text reports on a terminal of the C locale: code page 437 bytes, or
# with --utf8 the glyphs.
run_to_end "clear; LC_ALL=C $QUILLMET $WORK/day.log $LNG 5.3.00 /w"
screen | grep -q '│Outgoing call     ██ │' && fail "glyphs without --utf8 on a terminal of the C locale"
run_to_end "clear; LC_ALL=C $QUILLMET --utf8 $WORK/day.log $LNG 5.3.00 /w"
[ "$(cat "$WORK/rc")" = 0 ] || fail "--utf8: exit code $(cat "$WORK/rc")"
screen | grep -q '│Outgoing call     ██ │' || fail "--utf8: no glyphs on the screen"
echo "documents: ok"
