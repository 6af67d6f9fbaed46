#!/usr/bin/env bash
# Builds the release tool and the benchmark programs, then measures: bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset bench >/dev/null
python3 bench/bench.py build/bench "${1:-7}"
