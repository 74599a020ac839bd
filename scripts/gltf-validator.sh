#!/usr/bin/env bash
# Installs Khronos' glTF validator (npm package gltf-validator) into BUILD_DIR/gltf-validator,
# where the export tests look for it. Nothing is installed system-wide or committed.
set -euo pipefail
build=${1:?usage: gltf-validator.sh BUILD_DIR}
target="$build/gltf-validator"
version=2.0.0-dev.3.10
if [ -f "$target/node_modules/gltf-validator/package.json" ] \
  && grep -q "\"version\": \"$version\"" "$target/node_modules/gltf-validator/package.json"; then
  exit 0
fi
mkdir -p "$target"
npm install --prefix "$target" --no-save --no-audit --no-fund "gltf-validator@$version" >/dev/null
