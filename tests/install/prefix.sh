#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: the two programs and their manual
# pages land where man finds them, the pages render without a warning, the
# copyright file and the examples are beside them, and the installed program
# runs.
# Usage: prefix.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD=$1
SOURCE_DIR=$2
PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quillmet-prefix-XXXXXX")
trap 'rm -rf "$PREFIX"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
for program in quillmet lngwrite; do
  [ -x "$PREFIX/bin/$program" ] || fail "bin/$program is not installed"
  page=$(man -M "$PREFIX/share/man" -w "$program") || fail "man does not find $program(1)"
  [ "$page" = "$PREFIX/share/man/man1/$program.1" ] || fail "$program(1) found at $page"
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || fail "$program(1) renders with warnings: $warnings"
done
[ -f "$PREFIX/share/doc/quillmet/quillmet-report.schema.json" ] ||
  fail "the JSON Schema is not installed"
[ -f "$PREFIX/share/doc/quillmet/quillmet-store.sql" ] || fail "the store's schema is not installed"
# mandoc reads the page too, its date included.
if command -v mandoc >/dev/null 2>&1; then
  lint=$(mandoc -T lint -W warning "$PREFIX/share/man/man1/quillmet.1" 2>&1) ||
    fail "mandoc finds fault with quillmet(1): $lint"
fi

# Every exit code, with its message, is in the manual.
# Rendered on long lines without hyphenation, then as one line of words.
manual=$(groff -man -Tutf8 -P-cbou -rLL=400n -rHY=0 "$PREFIX/share/man/man1/quillmet.1")
words=$(tr -s ' \n' '  ' <<<"$manual")
for text in "cannot open lng-file" "cannot open log-file" "not an lng file or compiler version mismatch" \
            "not anough memory" "cannot store info" "cannot write reports" "Press any key to continue..." \
            "Processing log file NN% done..." "iconv -f CP437 -t UTF-8" \
            "--help" "--version" "quillmet: unknown option --x" "quillmet: warning: " \
            "--format format" "--utf8" "quillmet-report.schema.json" \
            "no line of date in the log" "ten bytes 0xC4" "column 21" "Eff %" "shows as free" \
            "--days n" "--links" "options after the file names are not read as options" \
            "cannot open expect-file" "cannot open nodelist" "cannot read nodelist" "# EOF" \
            "quillmet_link_last_session_age_seconds" "quillmet.prom.tmp" \
            "--store file" "quillmet-store.sql" "not a Quillmet store" "cannot write store"; do
  grep -qF -- "$text" <<<"$words" || fail "the manual does not mention: $text"
done
for code in 0 1 2 3 4; do
  grep -qE "^ +$code +[A-Z]" <<<"$manual" || fail "the manual has no entry for exit code $code"
done

# The copyright file and the example files, unchanged.
for file in copyright examples/english.txt examples/english.lng examples/station.log; do
  [ -f "$PREFIX/share/doc/quillmet/$file" ] || fail "share/doc/quillmet/$file is not installed"
done
for file in english.txt english.lng station.log; do
  cmp -s "$SOURCE_DIR/examples/$file" "$PREFIX/share/doc/quillmet/examples/$file" ||
    fail "the installed examples/$file differs from the source's"
done

out=$(TZ=UTC0 "$PREFIX/bin/quillmet" "$SOURCE_DIR/examples/station.log" "$SOURCE_DIR/examples/english.lng" 20.12.26 /m)
grep -q "Mailer usage statistics for 20 Dec 2026" <<<"$out" || fail "the installed program gave: $out"
echo "install: ok"
