#!/usr/bin/env bash
# Runs each fuzz target of a fuzzer build on its corpus for a while:
#   bash fuzz/run.sh BUILD-DIR SECONDS [TARGET...]
# New inputs go to BUILD-DIR/corpus/TARGET, crashes to BUILD-DIR/crashes/;
# the corpus in the source tree is only read. Fails if any target fails.
set -euo pipefail
build=$1
seconds=$2
shift 2
source=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(language_file template_match whole_run compressed_log link_lists store_file)

status=0
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/crashes"
  echo "fuzzing $target for ${seconds}s"
  dictionary=()
  [ -f "$source/$target.dict" ] && dictionary=(-dict="$source/$target.dict")
  if ! "$build/fuzz/${target}_fuzzer" "${dictionary[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
      "$build/corpus/$target" "$source/corpus/$target" > "$build/$target.log" 2>&1; then
    tail -n 40 "$build/$target.log"
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$build/$target.log" || true
  fi
done
exit $status
