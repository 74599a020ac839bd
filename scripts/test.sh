#!/usr/bin/env bash
# Builds and runs every test: a normal build, a sanitizer build, and a short fuzz run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
jobs=$(nproc)

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== normal build"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$jobs"
bash "$top/scripts/gltf-validator.sh" "$top/build"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs" --timeout 600

echo "== Windows thumbnail DLL under Wine"
bash "$top/scripts/windows-thumbnails.sh" "$top/build/windows"

echo "== sanitizer build"
cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKLVN_SANITIZE=ON -DKLVN_BENCH=OFF >/dev/null
cmake --build "$top/build-asan" -j "$jobs"
bash "$top/scripts/gltf-validator.sh" "$top/build-asan"
ctest --test-dir "$top/build-asan" --output-on-failure -j "$jobs" --timeout 900

echo "== fuzz build"
cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLVN_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$top/build-fuzz" -j "$jobs"
bash "$top/scripts/fuzz.sh" "$top/build-fuzz" "${KLVN_FUZZ_SECONDS:-20}"
