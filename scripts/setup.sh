#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

paquetes=(
    build-essential cmake ninja-build ccache pkg-config git patch binutils
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxext-dev libxcomposite-dev libxtst-dev libasound2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth clang-format clang libclang-rt-14-dev
    valgrind lilv-utils
    # Benchmark only: the peer gate that bench/contra_lsp.cpp compares against. Nothing we build or ship uses it.
    lsp-plugins-lv2
)

falta=()
for p in "${paquetes[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || falta+=("$p")
done

if [ ${#falta[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${falta[@]}"
fi
