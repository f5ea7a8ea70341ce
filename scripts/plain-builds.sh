#!/bin/sh
# What a packager does: a plain Release build without the presets (warnings are not
# errors, no tests), once with GCC and once with clang.
set -eu
cd "$(dirname "$0")/.."
for cxx in g++ clang++; do
  dir="build-plain-$cxx"
  CXX=$cxx cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRO_TESTS=OFF >/dev/null
  cmake --build "$dir"
  "$dir/bin/kestro" --version </dev/null | grep -q '^kestro [0-9]'
  echo "plain Release build with $cxx: ok"
done
