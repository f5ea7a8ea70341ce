#!/bin/sh
# What a packager does: a plain Release build without the presets (warnings are not
# errors, no tests), once with GCC and once with clang. Neither may print a warning.
set -eu
cd "$(dirname "$0")/.."
for cxx in g++ clang++; do
  dir="build-plain-$cxx"
  rm -rf "$dir"
  CXX=$cxx cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRO_TESTS=OFF >/dev/null
  log=$(cmake --build "$dir" 2>&1) || { printf '%s\n' "$log"; exit 1; }
  if printf '%s\n' "$log" | grep -q 'warning:'; then
    printf '%s\n' "$log" | grep -A3 'warning:'
    echo "plain Release build with $cxx: warnings" >&2
    exit 1
  fi
  "$dir/bin/kestro" --version </dev/null | grep -q '^kestro [0-9]'
  echo "plain Release build with $cxx: ok, no warnings"
done
