#!/bin/sh
# Builds the two programs (no tests, no GoogleTest) and starts Kestro on the bundled
# sample message. Lines you save go to build-demo/demo/TAGS.TXT.
set -eu
cd "$(dirname "$0")/.."
cmake --preset demo >/dev/null
cmake --build --preset demo
mkdir -p build-demo/demo
exec ./build-demo/bin/kestro build-demo/demo/TAGS.TXT samples/golded.msg "$@"
