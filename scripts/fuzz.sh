#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time on seeds from the fixture builders.
set -euo pipefail
build=$1
seconds=$2
corpus="$build/corpus"
rm -rf "$corpus"
"$build/fuzz/klvn-seeds" "$corpus"
passed=0
failed=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$corpus/$name"
  # The thumbnail module runs inside the file manager: a small input must never cost much memory.
  # A small quarantine keeps freed memory out of the resident size, and the limit also stops
  # any single allocation of 64 MiB or more.
  limit=2048
  asan=${ASAN_OPTIONS:-}
  if [ "$name" = fuzz_thumbnail ]; then
    limit=64
    asan="${asan:+$asan:}quarantine_size_mb=1"
  fi
  echo "-- $name (${seconds}s)"
  if ASAN_OPTIONS="$asan" "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$limit" -print_final_stats=0 \
       "$corpus/$name" > "$build/$name.log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    tail -n 60 "$build/$name.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
