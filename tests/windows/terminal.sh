#!/usr/bin/env bash
# The Windows program on a console, under wine: the progress line, the pause
# and its key stroke, and the report characters in code pages 437 and 65001.
# Usage: terminal.sh WINE QUILLMET_EXE LINUX_QUILLMET SOURCE_DIR
# with WINEPREFIX set to a prefix that wineboot has made.
WINE=$1
EXE=$2
LINUX_QUILLMET=$3
source "$(dirname "$0")/../terminal/lib.bash" "$EXE" unused "$4"

# The terminal's shell starts with an empty environment: hand it a wine of
# this prefix, quiet, and a program run from the work directory.
cp "$EXE" "$WORK/quillmet.exe"
cp "$LNG" "$WORK/english.lng"
cat > "$WORK/wine" <<SCRIPT
#!/bin/sh
WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all exec '$WINE' "\$@"
SCRIPT
chmod +x "$WORK/wine"
QUILLMET="$WORK/wine quillmet.exe"

# The screen as the console draws it: wine redraws through escape sequences,
# so what the program wrote is read off the screen, not the byte stream.
screen_has() { screen | grep -q -- "$1"; }

make_log 300 "$WORK/day.log"
start_terminal 25 80
run_to_end "cd $WORK"

# Progress while reading, erased at the end.
tmx pipe-pane -o -t t "cat > $WORK/stream"
run_to_end "$QUILLMET day.log english.lng 5.3.00 /x"
tmx pipe-pane -t t
sleep 0.2
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc")"
grep -aq 'Processing log file [0-9]*% done\.\.\.' "$WORK/stream" || fail "no progress line on the console"
screen_has 'Processing log file' && fail "the progress text stayed on the screen"

# A pause after the graph on a 25-row console, ended by one key, not echoed.
run_to_end "clear"
rm -f "$WORK/rc"
type_line "$QUILLMET day.log english.lng 5.3.00 /gw; echo \$? > $WORK/rc"
wait_for_screen 'Press any key to continue\.\.\.'
sleep 1
[ -s "$WORK/rc" ] && fail "the program did not wait at the pause"
screen_has 'Overall day statistics' && fail "the work-load table came before the key"
tmx send-keys -t t q
for i in $(seq 1 100); do [ -s "$WORK/rc" ] && break; sleep 0.1; done
[ "$(cat "$WORK/rc" 2>/dev/null)" = 0 ] || fail "the program did not end after the key"
screen_has 'Overall day statistics' || fail "no work-load table after the key"
screen_has 'Press any key' && fail "the prompt was not erased"
screen_has '^q' && fail "the key was echoed"

# Standard input not a console: no pause.
run_to_end "clear; $QUILLMET day.log english.lng 5.3.00 /gw < /dev/null"
[ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc") with input redirected"
screen_has 'Press any key' && fail "a pause with standard input redirected"

# The box-drawing characters appear as such in both code pages: the bytes as
# they are in 437, their UTF-8 form in 65001. A redirected report holds the
# code page 437 bytes in either.
"$LINUX_QUILLMET" "$WORK/day.log" "$LNG" 5.3.00 /w > "$WORK/linux.txt"
for page in 437 65001; do
  run_to_end "clear; $WORK/wine cmd /c 'chcp $page > nul & quillmet.exe day.log english.lng 5.3.00 /w'"
  [ "$(cat "$WORK/rc")" = 0 ] || fail "exit code $(cat "$WORK/rc") in code page $page"
  screen_has '┌────────────────────────────────────────────────┐ 5 Mar 2000' ||
    fail "the table's top border is not drawn in code page $page"
  screen_has '│Offline           ·· │' || fail "the offline line is not drawn in code page $page"
  screen | grep -q '�\|Γö' && fail "characters garbled in code page $page"
  run_to_end "$WORK/wine cmd /c 'chcp $page > nul & quillmet.exe day.log english.lng 5.3.00 /w > report-$page.txt'"
  cmp -s "$WORK/linux.txt" "$WORK/report-$page.txt" ||
    fail "the redirected report in code page $page differs from the Linux program's"
done
echo "windows terminal: ok"
