#!/bin/sh
# Builds Kestro and starts it on the bundled sample message. Lines you save go to
# build/demo/TAGS.TXT.
set -eu
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default
mkdir -p build/demo
exec ./build/bin/kestro build/demo/TAGS.TXT samples/golded.msg "$@"
