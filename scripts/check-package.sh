#!/bin/sh
# Builds a plain Release in build-package, makes the Debian package with cpack and
# checks its fields and contents with dpkg-deb. Needs cmake, ninja, a C++ compiler,
# ncurses, dpkg-dev (dpkg-shlibdeps computes Depends) and file; groff, when present,
# checks that the manual pages render without a warning.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-package"

fail() {
  echo "check-package: $*" >&2
  exit 1
}

for tool in cmake cpack ninja dpkg-deb dpkg-shlibdeps file readelf lintian; do
  command -v "$tool" >/dev/null || fail "$tool is missing (dpkg-shlibdeps comes with dpkg-dev, readelf with binutils)"
done

if command -v groff >/dev/null; then
  for page in doc/man/kestro.1 doc/man/kestro-install.1; do
    warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page: $warnings"
    [ -z "$warnings" ] || fail "$page renders with warnings:
$warnings"
  done
else
  echo "check-package: groff not found; the manual pages are not checked for warnings"
fi

# No tests: a packager's build needs no GoogleTest; no KESTRO_WERROR either.
# Installed under /usr, as the package puts it: --help names the manual's real place.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRO_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$build"
rm -f "$build"/kestro_*.deb
(cd "$build" && cpack -G DEB)

set -- "$build"/kestro_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one kestro_*.deb in $build, found: $*"
deb=$1

field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = kestro ] || fail "Package is '$(field Package)', not 'kestro'"
version=$(sed -n 's/^project(kestro VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version found in the project() line of CMakeLists.txt"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not '$version'"
arch=$(dpkg --print-architecture)
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', not '$arch'"
depends=$(field Depends)
# Kestro reads terminfo only, so the linker keeps libtinfo alone of the ncurses family.
echo "$depends" | grep -Eq '(^|[ ,])(libncursesw6|libncurses6|libtinfo6)([ (,]|$)' ||
  fail "Depends has no ncurses library: '$depends'"
echo "$depends" | grep -Eq '(^|[ ,])libc6([ (,]|$)' || fail "Depends has no libc6: '$depends'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/kestro ./usr/bin/kestro-install ./usr/share/doc/kestro/Kestro.DOC \
  ./usr/share/doc/kestro/copyright ./usr/share/doc/kestro/changelog.gz; do
  echo "$contents" | grep -qx "$path" || fail "the package lacks $path"
done
for page in kestro kestro-install; do
  echo "$contents" | grep -Eqx "\./usr/share/man/man1/$page\.1\.gz" ||
    fail "the package lacks the manual page $page(1)"
done

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for program in kestro kestro-install; do
  binary="$unpacked/usr/bin/$program"
  file -b "$binary" | grep -q ', stripped' || fail "$program is not stripped: $(file -b "$binary")"
  if readelf -S -W "$binary" | grep -Eq '\.symtab|\.debug_'; then
    fail "$program still has a symbol table or debug sections"
  fi
done

"$unpacked/usr/bin/kestro" --help | grep -q "/usr/share/doc/kestro/Kestro.DOC" ||
  fail "kestro --help does not name the installed manual"

# Debian's own checks: no error may be left (root runs it with a warning of its own).
lintian_out=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian reports errors:
$lintian_out"
printf '%s\n' "$lintian_out" | grep -v 'running with root privileges' | sed 's/^/  lintian: /' || true

echo "check-package: $deb is fine"
echo "  Depends: $depends"
