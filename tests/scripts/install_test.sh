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

presets="$HOME/Documents/Quorvenhaldt/Vorkel/Presets"
mkdir -p "$presets" "$HOME/Quorvenhaldt" "$HOME/.vst3/Otro.vst3" "$HOME/.vst3/Vorkel.vst3/Contents"
echo mio > "$presets/Mio.vpreset"
echo ajustes > "$HOME/Quorvenhaldt/Vorkel.settings"
echo viejo > "$HOME/.vst3/Vorkel.vst3/Contents/viejo.txt"

# The scanner: whenever it can open the module, it reads the whole new one (or finds none, between the renames).
(
    while true; do
        if cat "$HOME/.vst3/Vorkel.vst3/Contents/x86_64-linux/Vorkel.so" > "$HOME/visto" 2> /dev/null \
            && ! cmp -s "$HOME/visto" "$build/Vorkel_artefacts/Release/VST3/Vorkel.vst3/Contents/x86_64-linux/Vorkel.so"; then
            echo half >> "$HOME/medio"
        fi
    done
) &
vigia=$!

for vez in 1 2 3; do
    VORKEL_BUILD_DIR="$build" VORKEL_DEMO_DIR="$HOME/demo" bash "$fuente/scripts/install.sh" --no-build > /dev/null \
        || falla "install $vez"
done
kill "$vigia"
wait "$vigia" 2>/dev/null || true

cmp -s "$HOME/.vst3/Vorkel.vst3/Contents/x86_64-linux/Vorkel.so" \
    "$build/Vorkel_artefacts/Release/VST3/Vorkel.vst3/Contents/x86_64-linux/Vorkel.so" || falla "module not installed"
[ -e "$HOME/.vst3/Vorkel.vst3/Contents/viejo.txt" ] && falla "the older copy was not replaced"
[ "$(ls -A "$HOME/.vst3" | tr '\n' ' ')" = "Otro.vst3 Vorkel.vst3 " ] || falla "leftovers: $(ls -A "$HOME/.vst3")"
[ -e "$HOME/medio" ] && falla "a scanner saw half a bundle $(wc -l < "$HOME/medio") times"
ls "$HOME/demo"/*.wav > /dev/null 2>&1 || falla "the demo was not rendered through the installed module"

bash "$fuente/scripts/install.sh" --uninstall > /dev/null || falla "uninstall"
[ -e "$HOME/.vst3/Vorkel.vst3" ] && falla "uninstall left the module"
[ -d "$HOME/.vst3/Otro.vst3" ] || falla "uninstall removed another plug-in"
[ "$(cat "$presets/Mio.vpreset")" = mio ] || falla "uninstall touched a user preset"
[ "$(cat "$HOME/Quorvenhaldt/Vorkel.settings")" = ajustes ] || falla "uninstall touched the settings"

echo "$((fallos == 0 ? 1 : 0)) passed, $fallos failed"
[ "$fallos" -eq 0 ]
