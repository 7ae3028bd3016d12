#!/usr/bin/env bash
# Renders the pictures of the editor in docs/ again, under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${VORKEL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target vorkel-fotos -- -j2
xvfb-run -a -s "-screen 0 1920x1080x24" "$build/tools/vorkel-fotos" docs
