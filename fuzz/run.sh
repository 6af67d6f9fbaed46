#!/usr/bin/env bash
# Builds the fuzz targets, makes their seed corpora and runs each for SECONDS (default 60).
# Any crash, sanitizer report, leak, failed check or input slower than 10 s fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cmake --workflow --preset fuzz
build="$PWD/build/fuzz"
rm -rf "$build/corpus"
"$build/fuzz/d88cut_fuzz_corpus" "$build/corpus"

for target in reader run; do
  mkdir -p "$build/findings/$target"
  log="$build/findings/$target.log"
  echo "fuzzing $target for ${seconds}s"
  if ! "$build/fuzz/d88cut_${target}_fuzzer" "$build/corpus/$target" \
    -dict="$build/corpus/d88.dict" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=131072 -print_final_stats=1 -close_fd_mask=3 \
    -artifact_prefix="$build/findings/$target/" >"$log" 2>&1; then
    cat "$log"
    echo "fuzz target $target failed; the input is in $build/findings/$target" >&2
    exit 1
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::)' "$log"
done
