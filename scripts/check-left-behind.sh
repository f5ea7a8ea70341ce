#!/bin/sh
# Fails when the test suite left anything behind: in the folder it ran from (given),
# or in the source tree (files git does not ignore). Every test writes only in its own
# temporary folder.
set -eu
cd "$(dirname "$0")/.."
ran_in=$1
left=$(ls -A "$ran_in")
if [ -n "$left" ]; then
  echo "check-left-behind: the suite left files in $ran_in:" >&2
  printf '  %s\n' $left >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  stray=$(git status --porcelain --untracked-files=all | sed -n 's/^?? //p')
  if [ -n "$stray" ]; then
    echo "check-left-behind: files the suite may have written into the source tree:" >&2
    printf '  %s\n' $stray >&2
    exit 1
  fi
fi
