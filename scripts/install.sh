#!/usr/bin/env bash
# Builds the plug-in, installs it where Linux hosts look for VST3 modules (~/.vst3),
# and renders the built-in demonstration material through the installed module.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build="${VORKEL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target Vorkel_VST3 vorkel-render -- -j2

destino="$HOME/.vst3"
mkdir -p "$destino"
rm -rf "$destino/Vorkel.vst3"
cp -r "$build/Vorkel_artefacts/Release/VST3/Vorkel.vst3" "$destino/"
echo "Installed $destino/Vorkel.vst3"

"$build/tools/vorkel-render" --plugin "$destino/Vorkel.vst3" --demo "${VORKEL_DEMO_DIR:-$HOME/Vorkel-demo}"
