#!/usr/bin/env bash
# The page of a generated year in a real browser (headless Chromium): the
# calendar's cells stand under their weekdays in columns of weeks, shaded
# by the busy shares of the JSON document of the same run, within their
# section on a wide and a narrow screen; with the page's print rules the
# table of the days shows instead; and every element of its charts lies
# inside its chart. Leaves a screenshot of the calendar in
# OUT_DIR/calendar.png.
# Usage: calendar.sh QUILLMET LOGGEN PYTHON SOURCE_DIR OUT_DIR
set -euo pipefail

QUILLMET=$1
LOGGEN=$2
PYTHON=$3
SOURCE_DIR=$4
OUT_DIR=$5
CHECK="$PYTHON $SOURCE_DIR/tests/browser/check_page.py"

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "SKIPPED: no chromium here (scripts/setup.sh installs it where it can)"
  exit 0
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillmet-calendar-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export TZ=UTC0

fail() { echo "FAIL: $*" >&2; exit 1; }

# A year of 2025, and the day before it, which the log does not hold.
"$LOGGEN" --size 6M --days 365 --start 01.01.2025 -o "$WORK/year.log" || fail "no log of the year"
ARGUMENTS=(--days 366 "$WORK/year.log" "$SOURCE_DIR/examples/english.lng" 31.12.25)
"$QUILLMET" --format html "${ARGUMENTS[@]}" > "$WORK/page.html" 2>/dev/null || fail "the html run failed"
"$QUILLMET" --format json "${ARGUMENTS[@]}" > "$WORK/page.json" 2>/dev/null || fail "the json run failed"

# Root may run the browser only without its sandbox.
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
chrome() {
  "$browser" --headless "${sandbox[@]}" --disable-gpu --hide-scrollbars --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$WORK/profile" --virtual-time-budget=3000 "$@" 2>>"$WORK/browser.log"
}

# The page with a script of the test before its end; with "print", the
# page's print rules hold on the screen.
with_script() {  # page script out [print]
  "$PYTHON" - "$@" <<'EOF'
import sys
page, script, out = sys.argv[1:4]
with open(page, encoding="utf-8") as source, open(script, encoding="utf-8") as measure:
    text = source.read()
    if sys.argv[4:] == ["print"]:
        text = text.replace("@media print", "@media all")
    text = text.replace("</body>", "<script>" + measure.read() + "</script></body>")
with open(out, "w", encoding="utf-8") as measured:
    measured.write(text)
EOF
}

with_script "$WORK/page.html" "$SOURCE_DIR/tests/browser/calendar_layout.js" "$WORK/laid-out.html"
with_script "$WORK/page.html" "$SOURCE_DIR/tests/browser/chart_boxes.js" "$WORK/boxes.html"
for screen in 1200 360; do
  chrome --window-size=$screen,2000 --dump-dom "file://$WORK/laid-out.html" > "$WORK/dom.html" ||
    fail "the browser did not load the page: $(tail -n 3 "$WORK/browser.log")"
  $CHECK calendar "$WORK/dom.html" "$WORK/page.json" screen ||
    fail "the calendar on a screen $screen pixels wide"
  chrome --window-size=$screen,2000 --dump-dom "file://$WORK/boxes.html" > "$WORK/dom.html" ||
    fail "the browser did not load the measured page"
  $CHECK boxes "$WORK/dom.html" || fail "a chart of the year on a screen $screen pixels wide"
done
with_script "$WORK/page.html" "$SOURCE_DIR/tests/browser/calendar_layout.js" "$WORK/printed.html" print
chrome --window-size=1200,2000 --dump-dom "file://$WORK/printed.html" > "$WORK/dom.html" ||
  fail "the browser did not load the page with its print rules"
$CHECK calendar "$WORK/dom.html" "$WORK/page.json" print || fail "the calendar in print"

# The calendar and the weekly chart above it, in the colours of the bytes
# and of the busy share; the table of the days is left out, so that both
# fit one screen.
"$QUILLMET" --format html "${ARGUMENTS[@]}" /d 2>/dev/null |
  sed 's|<div class="scroll"><table class="daily">|<div hidden><table class="daily">|' > "$WORK/calendar.html"
width=1200
height=1000
chrome --window-size=$width,$height --screenshot="$WORK/calendar.png" "file://$WORK/calendar.html" >/dev/null ||
  fail "no screenshot"
$CHECK screenshot "$WORK/calendar.png" $width $height '#e29a2d' '#a2abb6' ||
  fail "the screenshot does not show the weekly chart"
mkdir -p "$OUT_DIR"
cp "$WORK/calendar.png" "$OUT_DIR/calendar.png"
echo "calendar: ok ($("$browser" --version 2>/dev/null || echo chromium))"
