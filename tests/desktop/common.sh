# Shared by the desktop checks: strict mode, a scratch folder removed on exit, and a skip that
# ctest reports as skipped (exit code 77) with the reason.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Qt's programs want a private runtime folder; a test session has none.
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

skip() {
  echo "SKIPPED: $*"
  exit 77
}

fail() {
  echo "FAIL: $*"
  exit 1
}
