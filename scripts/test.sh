#!/usr/bin/env bash
# Builds everything and runs every test. Then builds the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (host-level tests included, with the module built the same way) and runs them, runs each
# fuzz target for one bounded minute over its corpus, and runs the tests with a second thread under ThreadSanitizer.
# Does its own set-up on a fresh Debian 12 machine. --quick: the plain build and its tests only.
set -euo pipefail
cd "$(dirname "$0")/.."

rapido=0
[ "${1:-}" = "--quick" ] && rapido=1

bash scripts/setup.sh
build="${VORKEL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -- -j2
ctest --test-dir "$build" --output-on-failure -j2
[ "$rapido" = 1 ] && exit 0

# clang, so that the libFuzzer targets build in the same tree; -O0 to shorten the sanitized JUCE's compile.
asan="$build-asan"
banderas="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer -g1"
cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_RELEASE=-O0 -DCMAKE_CXX_FLAGS_RELEASE=-O0 "-DCMAKE_C_FLAGS=$banderas" \
    "-DCMAKE_CXX_FLAGS=$banderas" -DVORKEL_FUZZ=ON -DVORKEL_BENCH=OFF
cmake --build "$asan" -- -j2
# The allocation counter replaces malloc, which the sanitizer owns; it runs in the plain build above.
ASAN_OPTIONS=detect_leaks=0:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1 VORKEL_ESTRES_SEGUNDOS=2 \
    ctest --test-dir "$asan" --output-on-failure -j2 -E '^host\.asignaciones$'

# Each fuzz target, one minute over its corpus (tests/fuzz/corpus/NAME if that exists, else tests/fuzz/corpus);
# any finding fails. New inputs go to the build tree, never into the repository.
for objetivo in "$asan"/tests/*_fuzz; do
    nombre="$(basename "$objetivo" _fuzz)"
    semillas=tests/fuzz/corpus
    [ -d "tests/fuzz/corpus/$nombre" ] && semillas="tests/fuzz/corpus/$nombre"
    mkdir -p "$asan/fuzz/$nombre"
    echo "fuzzing $nombre for 60 s over $semillas"
    ASAN_OPTIONS=detect_leaks=0 "$objetivo" -max_total_time=60 -max_len=8192 -timeout=10 \
        -artifact_prefix="$asan/fuzz/$nombre-" "$asan/fuzz/$nombre" "$semillas"
done

# The tests with a second thread under ThreadSanitizer, everything instrumented, the hosting JUCE too: the stress test
# and the host-level tests (the column ring's own program ran in the plain tree). Not the dependency test (the module
# needs the sanitizer's runtime here) nor the editor-hosting tests: the hosting framework's window embedding posts a
# callback that can outlive a closed window, a fault on the host's side that the sanitizer stops on. Nor the LV2 tests:
# the sanitizer does not always symbolize the LV2 module's frames, so the framework's latency race (tests/tsan.supp)
# cannot be told apart there; the VST3 tests run the same processor.
tsan="$build-tsan"
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE=-O1 -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
    -DVORKEL_TSAN=ON -DVORKEL_BENCH=OFF
cmake --build "$tsan" --target estres_host host_tests -- -j2
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp"
VORKEL_ESTRES_SEGUNDOS=2 ctest --test-dir "$tsan" --output-on-failure -R '^host\.estres$'
xvfb-run -a -s "-screen 0 2048x2048x24" "$tsan/tests/host_tests" --gtest_filter='-Dependencias.*:EditorHost.*:Lv2.*'
