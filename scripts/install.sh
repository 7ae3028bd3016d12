#!/usr/bin/env bash
# Builds the plug-in, installs it where Linux hosts look for VST3 modules (~/.vst3) and LV2 bundles (~/.lv2), and
# renders the built-in demonstration material through the installed VST3.
#   --uninstall  removes exactly what this script installs (never the user's presets or settings)
#   --no-build   installs the modules already built in $VORKEL_BUILD_DIR (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${VORKEL_BUILD_DIR:-build}"
vst3="$HOME/.vst3/Vorkel.vst3"
lv2="$HOME/.lv2/Vorkel.lv2"

if [ "${1:-}" = "--uninstall" ]; then
    rm -rf "$vst3" "$lv2"
    echo "Removed $vst3 and $lv2 (presets and settings stay where they are)"
    exit 0
fi

if [ "${1:-}" != "--no-build" ]; then
    bash scripts/setup.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build" --target Vorkel_VST3 Vorkel_LV2 vorkel-render -- -j2
fi

# A host scanning meanwhile must never see half a bundle: the copy gets a name no host looks at, and only then takes
# the bundle's place by renames.
instala() {
    local origen="$1" destino="$2"
    local carpeta nombre
    carpeta="$(dirname "$destino")"
    nombre="$(basename "$destino")"
    mkdir -p "$carpeta"
    rm -rf "$carpeta/.$nombre.nuevo" "$carpeta/.$nombre.viejo"
    cp -r "$origen" "$carpeta/.$nombre.nuevo"
    [ -e "$destino" ] && mv -T "$destino" "$carpeta/.$nombre.viejo"
    mv -T "$carpeta/.$nombre.nuevo" "$destino"
    rm -rf "$carpeta/.$nombre.viejo"
    echo "Installed $destino"
}

instala "$build/Vorkel_artefacts/Release/VST3/Vorkel.vst3" "$vst3"
instala "$build/Vorkel_artefacts/Release/LV2/Vorkel.lv2" "$lv2"

"$build/tools/vorkel-render" --plugin "$vst3" --demo "${VORKEL_DEMO_DIR:-$HOME/Vorkel-demo}"
