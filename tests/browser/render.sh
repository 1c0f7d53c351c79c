#!/usr/bin/env bash
# The example station's page in a real browser (headless Chromium): the
# numbers in the tables the browser built are those of the JSON document of
# the same run, the click on a column heading sorts the traffic table, and
# a screenshot shows the charts in their colours. Leaves the screenshot in
# OUT_DIR/report.png.
# Usage: render.sh QUILLMET PYTHON SOURCE_DIR OUT_DIR
set -euo pipefail

QUILLMET=$1
PYTHON=$2
SOURCE_DIR=$3
OUT_DIR=$4
CHECK="$PYTHON $SOURCE_DIR/tests/browser/check_page.py"

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "SKIPPED: no chromium here (scripts/setup.sh installs it where it can)"
  exit 0
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillmet-browser-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export TZ=UTC0
ARGUMENTS=("$SOURCE_DIR/examples/station.log" "$SOURCE_DIR/examples/english.lng" 20.12.26)

fail() { echo "FAIL: $*" >&2; exit 1; }

"$QUILLMET" --format html "${ARGUMENTS[@]}" > "$WORK/page.html" || fail "the html run failed"
"$QUILLMET" --format json "${ARGUMENTS[@]}" > "$WORK/page.json" || fail "the json run failed"
"$PYTHON" "$SOURCE_DIR/tests/support/check_output.py" schema "$WORK/page.json" ||
  fail "the JSON document is not valid against its schema"

# Root may run the browser only without its sandbox.
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
chrome() {
  "$browser" --headless "${sandbox[@]}" --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$WORK/profile" --virtual-time-budget=3000 "$@" 2>>"$WORK/browser.log"
}

chrome --dump-dom "file://$WORK/page.html" > "$WORK/dom.html" ||
  fail "the browser did not load the page: $(tail -n 3 "$WORK/browser.log")"
$CHECK figures "$WORK/dom.html" "$WORK/page.json" || fail "the page's tables differ from the JSON document"

# A click on "Sent" sorts by it, a second click the other way round.
click() {  # column clicks
  local script="<script>"
  for _ in $(seq 1 "$2"); do
    script+="document.querySelectorAll('#traffic-table thead th button')[$1].click();"
  done
  sed "s|</body>|$script</script></body>|" "$WORK/page.html" > "$WORK/clicked.html"
  chrome --dump-dom "file://$WORK/clicked.html" > "$WORK/clicked-dom.html" || fail "the browser did not load the clicked page"
}
click 1 1
$CHECK sorted "$WORK/clicked-dom.html" 1 ascending || fail "one click on Sent"
click 1 2
$CHECK sorted "$WORK/clicked-dom.html" 1 descending || fail "two clicks on Sent"
click 5 1
$CHECK sorted "$WORK/clicked-dom.html" 5 ascending || fail "one click on CPS"

# Every element of the charts inside its chart, as the browser lays the
# text out: on a wide screen, and on a narrow one, whose text is larger. The
# example's page, and a period of it with its daily chart.
"$QUILLMET" --format html --days 3 "$SOURCE_DIR/examples/station.log" \
  "$SOURCE_DIR/examples/english.lng" 21.12.26 > "$WORK/period.html" || fail "the period's run failed"
for page in page period; do
  "$PYTHON" - "$WORK/$page.html" "$SOURCE_DIR/tests/browser/chart_boxes.js" "$WORK/measured.html" <<'EOF'
import sys
page, script, out = sys.argv[1:4]
with open(page, encoding="utf-8") as source, open(script, encoding="utf-8") as measure:
    text = source.read().replace("</body>", "<script>" + measure.read() + "</script></body>")
with open(out, "w", encoding="utf-8") as measured:
    measured.write(text)
EOF
  for screen in 1200 360; do
    chrome --window-size=$screen,2000 --dump-dom "file://$WORK/measured.html" > "$WORK/boxes.html" ||
      fail "the browser did not load the measured page"
    $CHECK boxes "$WORK/boxes.html" || fail "a chart of $page.html on a screen $screen pixels wide"
  done
done

# The charts in the colours of outgoing and incoming sessions, external
# programs and offline time.
width=1200
height=2000
chrome --window-size=$width,$height --screenshot="$WORK/report.png" "file://$WORK/page.html" >/dev/null ||
  fail "no screenshot"
$CHECK screenshot "$WORK/report.png" $width $height '#2f9e6b' '#e29a2d' '#8b5cc4' '#a2abb6' ||
  fail "the screenshot does not show the charts"
mkdir -p "$OUT_DIR"
cp "$WORK/report.png" "$OUT_DIR/report.png"
echo "browser: ok ($("$browser" --version 2>/dev/null || echo chromium))"
