#!/usr/bin/env bash
# Builds everything and runs every test. Does its own set-up on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build="${VORKEL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -- -j2
ctest --test-dir "$build" --output-on-failure -j2
