#!/usr/bin/env bash
# The Debian package of the build, checked by lintian: no error, and no
# warning but those CONTRIBUTING.md explains. Also that it holds the copyright
# file, the changelog, the compressed manual pages and the example files.
# Exits 77 (skipped) when lintian or dpkg-deb is missing.
# Usage: lintian.sh BUILD_DIR
set -euo pipefail
BUILD=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in lintian dpkg-deb cpack; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is missing"; exit 77; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillmet-lintian-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# The warnings CONTRIBUTING.md explains (section "The Debian package and
# lintian"), each with the file it is about.
EXPLAINED=(
  "national-encoding [usr/share/doc/quillmet/examples/station.log]"
)

cpack -G DEB -B "$WORK" --config "$BUILD/CPackConfig.cmake" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack could not build the package"; }
package=$(ls "$WORK"/quillmet_*.deb)

contents=$(dpkg-deb -c "$package" | awk '{print $6}')
for file in ./usr/bin/quillmet ./usr/bin/lngwrite \
            ./usr/share/man/man1/quillmet.1.gz ./usr/share/man/man1/lngwrite.1.gz \
            ./usr/share/doc/quillmet/copyright ./usr/share/doc/quillmet/changelog.gz \
            ./usr/share/doc/quillmet/examples/english.txt \
            ./usr/share/doc/quillmet/examples/english.lng \
            ./usr/share/doc/quillmet/examples/station.log; do
  grep -qxF -- "$file" <<<"$contents" || fail "the package lacks $file"
done
grep -q '\.1$' <<<"$contents" && fail "the package holds an uncompressed manual page"

# lintian says so when it runs as root; that is no finding.
lintian --no-tag-display-limit "$package" >"$WORK/lintian.txt" 2>"$WORK/lintian.err" || true
grep -v 'running with root privileges' "$WORK/lintian.err" >&2 || true
cat "$WORK/lintian.txt"
if grep -q '^E: ' "$WORK/lintian.txt"; then fail "lintian found errors"; fi
while read -r kind package_name tag; do
  [ "$kind" = "W:" ] || continue
  explained=""
  for allowed in "${EXPLAINED[@]}"; do [ "$tag" = "$allowed" ] && explained=1; done
  [ -n "$explained" ] || fail "a warning CONTRIBUTING.md does not explain: $tag"
done <"$WORK/lintian.txt"
echo "lintian: ok"
