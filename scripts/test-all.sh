#!/usr/bin/env bash
# Builds and runs every test: the program's tests (GUI ones under Xvfb), the core
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of
# each fuzz target on its seed corpus.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-deps.sh
jobs="$(nproc)"

echo "== build and test (g++)"
cmake --preset release
cmake --build --preset release -j "$jobs"
xvfb-run -a -s "-screen 0 1600x1200x24" ctest --preset release -j "$jobs"

echo "== core tests with sanitizers (clang)"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$jobs"

echo "== fuzz targets, briefly (clang)"
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
scripts/run-fuzzers.sh build/fuzz "${FUZZ_SECONDS:-20}"
