#!/usr/bin/env bash
# Builds Kelvane and starts it on the named file, or on the demo archive when none is named.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build"
if [ $# -eq 0 ]; then
  demo="$top/build/samples/demo.img"
  # Rebuilt when missing or older than the tool, so newly added demo assets show up.
  if [ -x "$top/build/samples/klvn-demo" ] && { [ ! -f "$demo" ] || [ "$top/build/samples/klvn-demo" -nt "$demo" ]; }; then
    "$top/build/samples/klvn-demo" "$top/build/samples"
  fi
  [ -f "$demo" ] && set -- "$demo"
fi
exec "$top/build/KLVN" "$@"
