#!/usr/bin/env bash
# Installs what Quillmet needs, but only what is missing.
#   bash scripts/setup.sh          building the program: cmake, make, g++, zlib, SQLite
#   bash scripts/setup.sh --test   and the test suite and CI: GoogleTest, tmux,
#                                  groff, man, lintian, clang and its libFuzzer
set -euo pipefail

case "${1:-}" in
  "") test_tools="" ;;
  --test) test_tools=1 ;;
  *) echo "usage: bash scripts/setup.sh [--test]" >&2; exit 2 ;;
esac

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v make >/dev/null 2>&1 || missing+=(make)
# Compressed logs are read through zlib.
[ -f /usr/include/zlib.h ] || missing+=(zlib1g-dev)
# and, faster, through ISA-L's igzip where Debian has it.
[ -f /usr/include/isa-l/igzip_lib.h ] || missing+=(libisal-dev)
# The store of days is a SQLite 3 database.
[ -f /usr/include/sqlite3.h ] || missing+=(libsqlite3-dev)
if [ -n "$test_tools" ]; then
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  # The store's tests read what it wrote with the sqlite3 shell.
  command -v sqlite3 >/dev/null 2>&1 || missing+=(sqlite3)
  # The terminal tests drive the program on a real terminal.
  command -v tmux >/dev/null 2>&1 || missing+=(tmux)
  # The tests of local days run in named time zones.
  [ -f /usr/share/zoneinfo/Europe/Berlin ] || missing+=(tzdata)
  # The install test renders the manual pages and lints them.
  command -v groff >/dev/null 2>&1 || missing+=(groff-base)
  command -v man >/dev/null 2>&1 || missing+=(man-db)
  command -v mandoc >/dev/null 2>&1 || missing+=(mandoc)
  # The package test checks the Debian package (lintian brings dpkg-dev,
  # whose dpkg-shlibdeps gives the package its dependencies).
  command -v lintian >/dev/null 2>&1 || missing+=(lintian)
  # The fuzz targets need clang and its libFuzzer and sanitizer runtimes.
  command -v clang++ >/dev/null 2>&1 || missing+=(clang)
  compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
    missing+=(libclang-rt-14-dev)
  # The tests of the JSON, CSV and HTML output parse what the program writes
  # (nlohmann's JSON reader, the JSON Schema validator, html5lib's strict
  # parser, all for Debian's own python3) and render the page in a browser.
  [ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
  command -v /usr/bin/python3 >/dev/null 2>&1 || missing+=(python3)
  /usr/bin/python3 -c 'import jsonschema' >/dev/null 2>&1 || missing+=(python3-jsonschema)
  /usr/bin/python3 -c 'import html5lib' >/dev/null 2>&1 || missing+=(python3-html5lib)
  # The OpenMetrics output is read back with the Prometheus client's parser.
  /usr/bin/python3 -c 'import prometheus_client' >/dev/null 2>&1 || missing+=(python3-prometheus-client)
fi

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

# The browser is large and not built for every machine: without it the
# browser test says SKIPPED.
if [ -n "$test_tools" ] && ! command -v chromium >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  [ ${#missing[@]} -gt 0 ] || $sudo apt-get update -q || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q chromium ||
    echo "setup: chromium cannot be installed here; the browser test will be skipped"
fi

# The write-error test needs the full device, which some containers lack.
if [ -n "$test_tools" ] && [ ! -c /dev/full ] && [ "$(id -u)" -eq 0 ]; then
  rm -f /dev/full
  mknod -m 666 /dev/full c 1 7 || true
fi
