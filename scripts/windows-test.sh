#!/bin/sh
# Cross-builds the Windows console programs with mingw-w64, runs the whole headless
# suite under wine, then a smoke test of kestro.exe under wine in tmux: the browser
# shown, a line saved, Esc leaves. Installs nothing; says what is missing.
set -eu
cd "$(dirname "$0")/.."
build=build-windows

missing=""
for tool in cmake ninja tmux x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-gcc-posix wine; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
[ -f /usr/src/googletest/CMakeLists.txt ] || missing="$missing /usr/src/googletest"
if [ -n "$missing" ]; then
  echo "windows-test: missing:$missing" >&2
  echo "windows-test: apt-get install cmake ninja-build tmux g++-mingw-w64-x86-64-posix wine wine64 libgtest-dev" >&2
  exit 1
fi

# A private wine prefix in the build directory, made once; no wine chatter.
mkdir -p "$build"
WINEPREFIX="$(pwd)/$build/wineprefix"
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRO_WERROR=ON -DKESTRO_TESTS=ON -DKESTRO_GTEST_SOURCE=/usr/src/googletest
cmake --build "$build"

# Linked statically: nothing beyond the system's own DLLs.
for exe in kestro.exe kestro-install.exe; do
  extra=$(x86_64-w64-mingw32-objdump -p "$build/bin/$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
          grep -viE '^(kernel32|msvcrt|shell32|user32|advapi32|ntdll)\.dll$' || true)
  if [ -n "$extra" ]; then
    echo "windows-test: $exe needs DLLs beside it: $extra" >&2
    exit 1
  fi
done

# The suite in one process: one wine start instead of one per test, from an empty
# folder that must stay empty.
rm -rf "$build/test-cwd"
mkdir -p "$build/test-cwd"
(cd "$build/test-cwd" && timeout 240 wine ../bin/kestro_tests.exe --gtest_brief=1 </dev/null)
./scripts/check-left-behind.sh "$build/test-cwd"

# The smoke test: a real console in a tmux pane of 80x25.
smoke="$(pwd)/$build/smoke"
rm -rf "$smoke"
mkdir -p "$smoke"
cp samples/golded.msg "$smoke/"
session="kestro-windows-$$"
socket="$smoke/tmux.sock"
tmx() { tmux -S "$socket" "$@"; }
cleanup() { tmx kill-server >/dev/null 2>&1 || true; }
trap cleanup EXIT
tmx new-session -d -s "$session" -x 80 -y 25 \
  "cd '$smoke' && wine '$(pwd)/$build/bin/kestro.exe' tags.txt golded.msg; echo \"exit=\$?\" >'$smoke/exit'; sleep 60"

# Waits up to 30 s for a condition, checked every 0.2 s.
wait_for() {
  i=0
  while ! eval "$1"; do
    i=$((i + 1))
    if [ "$i" -ge 150 ]; then
      echo "windows-test: timed out waiting for: $2" >&2
      tmx capture-pane -p -t "$session" >&2 || true
      exit 1
    fi
    sleep 0.2
  done
}
shown() { tmx capture-pane -p -t "$session" | grep -q "F1 Help"; }
wait_for shown "the browser"
tmx send-keys -t "$session" Enter
wait_for '[ -s "$smoke/tags.txt" ]' "a saved line"
tmx send-keys -t "$session" Escape
wait_for '[ -f "$smoke/exit" ]' "the end of the run"
if [ "$(cat "$smoke/exit")" != "exit=0" ]; then
  echo "windows-test: kestro.exe ended with $(cat "$smoke/exit")" >&2
  exit 1
fi
if ! printf 'Backup not found: (A)bort (R)etry (P)anic\r\n' | cmp -s - "$smoke/tags.txt"; then
  echo "windows-test: tags.txt is not the first line with CR LF:" >&2
  od -c "$smoke/tags.txt" >&2
  exit 1
fi
echo "windows-test: suite and smoke test passed"
