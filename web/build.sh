#!/usr/bin/env bash
# Builds the page with Debian's emscripten into DIR (default build-web):
# DIR/site/ is then the whole page, ready for any static file host.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-web}"

if ! command -v emcmake >/dev/null || ! command -v em++ >/dev/null; then
  echo "web build: emscripten is missing; install it with: apt-get install emscripten" >&2
  exit 1
fi
# emcc's JavaScript optimiser loads Debian's acorn through NODE_PATH.
export NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs
emcmake cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir"
echo "web build: the page is in $dir/site"
