#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each on its seed
# corpus for SECONDS seconds (default 30). Findings are written to build-fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -eu
cd "$(dirname "$0")/.."
root="$(pwd)"
seconds="${1:-30}"
[ $# -gt 0 ] && shift
build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRO_FUZZ=ON -DKESTRO_TESTS=OFF -DKESTRO_WERROR=ON >/dev/null
targets="${*:-$(cd fuzz && ls */*_fuzz.cpp | sed 's|.*/||; s|\.cpp$||')}"
cmake --build "$build" --target $targets
mkdir -p "$build/findings" "$build/corpus"
status=0
for t in $targets; do
  # Absolute paths: the targets work in a scratch directory of their own.
  seeds="$root/fuzz/corpus/$t"
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  work="$root/$build/corpus/$t"
  mkdir -p "$work"
  echo "== $t, ${seconds}s"
  if ! "$build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$root/$build/findings/$t-" "$work" "$seeds" 2>"$build/findings/$t.log"; then
    tail -n 40 "$build/findings/$t.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|cov:" "$build/findings/$t.log" | tail -n 2
  fi
done
exit $status
