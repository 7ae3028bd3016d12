#!/usr/bin/env bash
# The install and uninstall cycle in a temporary HOME: a copy over an older one, a scanner that must never see half a
# bundle, and an uninstall that leaves the user's presets, settings and other plug-ins alone.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
fuente="$1"
build="$2"
casa="$(mktemp -d)"
trap 'kill "$vigia" 2>/dev/null || true; rm -rf "$casa"' EXIT
export HOME="$casa"
fallos=0
falla() { echo "FAIL: $*"; fallos=$((fallos + 1)); }

# Each format: its folder under HOME, its bundle, the binary inside the bundle, and the build's folder for it.
formatos=(".vst3 Vorkel.vst3 Contents/x86_64-linux/Vorkel.so VST3" ".lv2 Vorkel.lv2 libVorkel.so LV2")

presets="$HOME/Documents/Quorvenhaldt/Vorkel/Presets"
mkdir -p "$presets" "$HOME/Quorvenhaldt"
echo mio > "$presets/Mio.vpreset"
echo ajustes > "$HOME/Quorvenhaldt/Vorkel.settings"
for f in "${formatos[@]}"; do
    read -r carpeta bundle binario tipo <<< "$f"
    mkdir -p "$HOME/$carpeta/Otro${bundle#Vorkel}" "$HOME/$carpeta/$bundle"
    echo viejo > "$HOME/$carpeta/$bundle/viejo.txt"
done

# The scanner: whenever it can open a module, it reads the whole new one (or finds none, between the renames).
(
    while true; do
        for f in "${formatos[@]}"; do
            read -r carpeta bundle binario tipo <<< "$f"
            if cat "$HOME/$carpeta/$bundle/$binario" > "$HOME/visto" 2> /dev/null \
                && ! cmp -s "$HOME/visto" "$build/Vorkel_artefacts/Release/$tipo/$bundle/$binario"; then
                echo "half $bundle" >> "$HOME/medio"
            fi
        done
    done
) &
vigia=$!

for vez in 1 2 3; do
    VORKEL_BUILD_DIR="$build" VORKEL_DEMO_DIR="$HOME/demo" bash "$fuente/scripts/install.sh" --no-build > /dev/null \
        || falla "install $vez"
done
kill "$vigia"
wait "$vigia" 2>/dev/null || true

for f in "${formatos[@]}"; do
    read -r carpeta bundle binario tipo <<< "$f"
    diff -r "$HOME/$carpeta/$bundle" "$build/Vorkel_artefacts/Release/$tipo/$bundle" > /dev/null || falla "$bundle not installed whole"
    [ "$(ls -A "$HOME/$carpeta" | tr '\n' ' ')" = "Otro${bundle#Vorkel} $bundle " ] \
        || falla "leftovers: $(ls -A "$HOME/$carpeta")"
done
# An LV2 host finds the installed bundle in ~/.lv2 by itself.
env -u LV2_PATH lv2info https://quorvenhaldt.com/plugins/vorkel > /dev/null 2>&1 || falla "lv2info does not find the bundle"
[ -e "$HOME/medio" ] && falla "a scanner saw half a bundle $(wc -l < "$HOME/medio") times"
ls "$HOME/demo"/*.wav > /dev/null 2>&1 || falla "the demo was not rendered through the installed module"

bash "$fuente/scripts/install.sh" --uninstall > /dev/null || falla "uninstall"
for f in "${formatos[@]}"; do
    read -r carpeta bundle binario tipo <<< "$f"
    [ -e "$HOME/$carpeta/$bundle" ] && falla "uninstall left $bundle"
    [ -d "$HOME/$carpeta/Otro${bundle#Vorkel}" ] || falla "uninstall removed another plug-in from $carpeta"
done
[ "$(cat "$presets/Mio.vpreset")" = mio ] || falla "uninstall touched a user preset"
[ "$(cat "$HOME/Quorvenhaldt/Vorkel.settings")" = ajustes ] || falla "uninstall touched the settings"

echo "$((fallos == 0 ? 1 : 0)) passed, $fallos failed"
[ "$fallos" -eq 0 ]
