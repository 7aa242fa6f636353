#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR for SECONDS on a scratch copy of its corpus.
# Inputs may grow well past the seeds (MAX_LEN bytes), so long lists and deep
# documents are reached. An input counts as hung after a minute, however busy the
# machine is with other work.
set -euo pipefail
build="$1"
seconds="${2:-20}"
max_len="${MAX_LEN:-65536}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "no fuzz targets yet"
  exit 0
fi
for t in "${targets[@]}"; do
  [[ -x "$t" ]] || continue
  name="$(basename "$t")"
  work="$(mktemp -d)"
  if [[ -d "$root/fuzz/corpus/$name" ]]; then cp -r "$root/fuzz/corpus/$name/." "$work/"; fi
  echo "-- $name (${seconds}s)"
  "$t" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=1024 -timeout=60 \
    -print_final_stats=1 "$work" \
    2>&1 | tail -n 12
  rm -rf "$work"
done
