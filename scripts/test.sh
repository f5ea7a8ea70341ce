#!/bin/sh
# Builds Kestro and runs the whole test suite, then again under ASan and UBSan.
set -eu
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default
ctest --preset default
./scripts/check-left-behind.sh build/test-cwd
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
./scripts/check-left-behind.sh build-sanitize/test-cwd
