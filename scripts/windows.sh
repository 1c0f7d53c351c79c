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
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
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

if command -v tmux >/dev/null 2>&1; then
  echo "windows: the console under wine"
  bash tests/windows/terminal.sh "$wine" build-windows/quillmet.exe "$linux_build/quillmet" "$source_dir"
else
  echo "windows: SKIPPED the console checks: tmux is missing"
fi
echo "windows: all passed"
