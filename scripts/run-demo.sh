#!/usr/bin/env bash
# Builds TesQACheck and starts it with the demo physics bundle and QA export.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target TesQACheck -j "$(nproc)"
exec build/release/TesQACheck samples/*.vphys6 samples/*.vqa6
