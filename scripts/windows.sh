#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64 into build-windows and runs its
# end-to-end tests under wine: the runs of the Linux build's test program,
# with the Windows program in the place of the Linux one, and the console
# checks on a terminal. Installs the compiler and wine with apt-get when they
# are missing, and says so plainly when it must skip.
#   bash scripts/windows.sh [LINUX_BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
linux_build=${1:-build}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
updated=""
install() {
  [ -n "$updated" ] || $sudo apt-get update -q >/dev/null || return 1
  updated=1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "$@" >/dev/null
}
find_wine() {
  local candidate
  for candidate in /usr/lib/wine/wine64 wine64 wine; do
    command -v "$candidate" && return 0
  done
  return 1
}

if ! command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
  if ! install g++-mingw-w64-x86-64; then
    echo "windows: SKIPPED the Windows build and its tests: g++-mingw-w64-x86-64 cannot be installed"
    exit 0
  fi
fi
# zlib, linked into the program, for compressed logs.
if [ ! -f /usr/x86_64-w64-mingw32/lib/libz.a ]; then
  if ! install libz-mingw-w64-dev; then
    echo "windows: SKIPPED the Windows build and its tests: libz-mingw-w64-dev cannot be installed"
    exit 0
  fi
fi
# SQLite, linked into the program for the store of days: the amalgamation
# made from Debian's own source package, at the version of the Linux
# library, compiled by MinGW into build-windows, where later runs find it.
sqlite_version=$(dpkg-query -W -f='${source:Version}' libsqlite3-0 2>/dev/null || true)
sqlite_dir=$source_dir/build-windows/sqlite3-${sqlite_version:-none}
# The source needs a deb-src line: one for each deb line of the mirrors the
# machine uses, in a file of its own.
add_source_lines() {
  local lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
  local stanzas=(/etc/apt/sources.list.d/*.sources)
  if grep -qsE '^deb-src |^Types:.*deb-src' "${lists[@]}" "${stanzas[@]}"; then
    return 0
  fi
  local file lines stanza_text
  lines=$(for file in "${lists[@]}"; do
    [ ! -f "$file" ] || sed -n 's/^deb /deb-src /p' "$file"
  done)
  stanza_text=$(for file in "${stanzas[@]}"; do
    [ ! -f "$file" ] || { sed 's/^Types: *deb$/Types: deb-src/' "$file"; echo; }
  done)
  [ -z "$lines" ] ||
    echo "$lines" | $sudo tee /etc/apt/sources.list.d/quillmet-deb-src.list >/dev/null
  [ -z "$stanza_text" ] ||
    echo "$stanza_text" | $sudo tee /etc/apt/sources.list.d/quillmet-deb-src.sources >/dev/null
  $sudo apt-get update -q >/dev/null
}
build_sqlite() {
  [ -n "$sqlite_version" ] || { echo "windows: libsqlite3-0 is not installed"; return 1; }
  [ -f "$sqlite_dir/libsqlite3.a" ] && [ -f "$sqlite_dir/sqlite3.h" ] && return 0
  command -v tclsh >/dev/null 2>&1 || install tcl || return 1
  command -v dpkg-source >/dev/null 2>&1 || install dpkg-dev || return 1
  add_source_lines || return 1
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/quillmet-sqlite-XXXXXX")
  echo "windows: building SQLite $sqlite_version from Debian's source package"
  if ! (cd "$work" && apt-get source -q "sqlite3=$sqlite_version" >source.log 2>&1); then
    tail -n 5 "$work/source.log"
    rm -rf "$work"
    return 1
  fi
  local tree
  tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)
  # The amalgamation is made by the source tree's own tools, on this machine.
  if ! (cd "$tree" && ./configure -q >"$work/configure.log" 2>&1 &&
        make sqlite3.c >"$work/make.log" 2>&1); then
    tail -n 5 "$work/configure.log" "$work/make.log" 2>/dev/null
    rm -rf "$work"
    return 1
  fi
  mkdir -p "$sqlite_dir"
  x86_64-w64-mingw32-gcc -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
    -c "$tree/sqlite3.c" -o "$work/sqlite3.o" &&
    x86_64-w64-mingw32-ar rcs "$sqlite_dir/libsqlite3.a" "$work/sqlite3.o" &&
    cp "$tree/sqlite3.h" "$sqlite_dir/sqlite3.h"
  local status=$?
  rm -rf "$work"
  return $status
}
if ! build_sqlite; then
  echo "windows: FAILED: SQLite cannot be built for the Windows program"
  exit 1
fi
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DSQLite3_INCLUDE_DIR="$sqlite_dir" -DSQLite3_LIBRARY="$sqlite_dir/libsqlite3.a"
cmake --build build-windows -j4

wine=$(find_wine) || { install wine64 || true; wine=$(find_wine); } || {
  echo "windows: built build-windows/quillmet.exe; SKIPPED its tests under wine: wine64 cannot be installed"
  exit 0
}

if [ ! -x "$linux_build/tests/quillmet_tests" ]; then
  cmake -S . -B "$linux_build" && cmake --build "$linux_build" -j4
fi

# A wine prefix of our own, with one wine server for the whole stage, both
# removed at the end. The first program run in a new prefix sets it up (wine
# does so by itself, and waits for it); booting it with "wineboot -i" on top
# would set it up a second time and leave two service managers running,
# after which every start of the desktop waits ten seconds for its RPC
# service, and a console program stalls with it at its first key.
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quillmet-wine-XXXXXX")
export WINEDEBUG=-all
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
"$wineserver" -p
echo "windows: preparing a wine prefix (the first start of wine is slow)"
ready=""
for attempt in 1 2 3; do
  if [ "$("$wine" cmd /c echo ready 2>/dev/null | tr -d '\r')" = ready ]; then
    ready=1
    break
  fi
  echo "windows: wine did not start a program in the new prefix (attempt $attempt)"
  sleep 2
done
[ -n "$ready" ] || { echo "windows: FAILED: wine starts no program"; exit 1; }

# Runs under wine that gave no output at all, and were made once more.
notes="$WINEPREFIX/no-output-runs"
: > "$notes"
show_notes() {
  if [ -s "$notes" ]; then
    echo "windows: wine gave no output at all for these runs; each was made once more:"
    sed 's/^/windows:   /' "$notes"
    : > "$notes"
  fi
}

echo "windows: the end-to-end runs, with build-windows/quillmet.exe under $wine"
# A disk that fills up cannot be had under wine: /dev/full reaches the
# program as a different error there.
status=0
QUILLMET_PROGRAM="$source_dir/tests/windows/wine_quillmet.sh" QUILLMET_WINE_NOTES="$notes" \
  QUILLMET_WINE="$wine" QUILLMET_WINDOWS_EXE="$source_dir/build-windows/quillmet.exe" \
  "$linux_build/tests/quillmet_tests" \
  --gtest_filter='GoldenRun.*:GeneratedLog.*:CommandLine.*:Formats.*:AnyInput.*:PeriodRun.*:LinksRun.*:LinkListsRun.*:LogGenerator.ProgramAnalysesTheLastDay:-CommandLine.AFullDisk*:Formats.AFullDisk*' ||
  status=$?
show_notes
[ "$status" -eq 0 ] || { echo "windows: FAILED: the end-to-end runs"; exit "$status"; }

echo "windows: lngwrite.exe compiles the example source"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillmet-lngwrite-XXXXXX")
if ! "$wine" build-windows/lngwrite.exe examples/english.txt "$scratch/english.lng" &&
   [ ! -s "$scratch/english.lng" ]; then
  echo "windows: lngwrite.exe gave no output at all, so it runs once more"
  "$wine" build-windows/lngwrite.exe examples/english.txt "$scratch/english.lng"
fi
cmp examples/english.lng "$scratch/english.lng"
echo "windows: lngwrite.exe dumps the compiled file, and compiles the dump from standard input"
"$wine" build-windows/lngwrite.exe --dump examples/english.lng > "$scratch/dump.txt"
"$linux_build/lngwrite" --dump examples/english.lng | cmp - "$scratch/dump.txt"
"$wine" build-windows/lngwrite.exe --dump - < examples/english.lng | cmp - "$scratch/dump.txt"
"$wine" build-windows/lngwrite.exe - "$scratch/again.lng" < "$scratch/dump.txt"
cmp examples/english.lng "$scratch/again.lng"
rm -rf "$scratch"

echo "windows: the store of days on Windows' files and locks"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillmet-store-XXXXXX")
"$wine" build-windows/store_check.exe "Z:$scratch" |
  tr -d '\r' | tee "$scratch/check.txt"
grep -qx "store check: ok" "$scratch/check.txt" || { echo "windows: FAILED: the store check"; exit 1; }
rm -rf "$scratch"

if command -v tmux >/dev/null 2>&1; then
  echo "windows: the console under wine"
  bash tests/windows/terminal.sh "$wine" build-windows/quillmet.exe "$linux_build/quillmet" "$source_dir"
else
  echo "windows: SKIPPED the console checks: tmux is missing"
fi
echo "windows: all passed"
