#!/usr/bin/env bash
# Cross-builds KLVNThumbnails.dll and its Windows test program with mingw-w64, checks the DLL's
# exports and runs the test program under Wine. Usage: windows-thumbnails.sh [BUILD_FOLDER]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$top/build/windows}")

cmake -S "$top/thumbnails/windows" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/thumbnails/windows/mingw-w64.cmake" >/dev/null
cmake --build "$out" -j "$(nproc)"

exports=$(x86_64-w64-mingw32-objdump -p "$out/KLVNThumbnails.dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
if [ "$exports" != "DllCanUnloadNow DllGetClassObject " ]; then
  echo "KLVNThumbnails.dll exports: $exports" >&2
  exit 1
fi

# The first run creates the prefix (a few seconds); its own set-up chatter goes to stderr.
export WINEDEBUG=-all WINEPREFIX="$out/wineprefix"
/usr/lib/wine/wine64 "$out/test_thumbnails_windows.exe"
