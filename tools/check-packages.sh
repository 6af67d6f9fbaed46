#!/usr/bin/env bash
# Checks what users get: the manual page renders without a warning, cmake --install puts
# exactly the program and its manual under the prefix, the Linux .tar.gz, the Debian package
# and the Windows .zip hold exactly what they should, and all three come out byte for byte the
# same when built again elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check-packages: $*" >&2
  exit 1
}

# Same file lists, whatever the order.
expect_list() {
  local what=$1 actual=$2 expected=$3
  if ! diff <(sort <<<"$expected") <(sort <<<"$actual") >"$scratch/diff"; then
    cat "$scratch/diff" >&2
    fail "$what does not hold what it should"
  fi
}

warnings=$(groff -man -t -ww -z doc/d88cut.1 2>&1)
[ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
mandoc -T lint doc/d88cut.1 || fail "mandoc warns about the manual page"
man -l doc/d88cut.1 >/dev/null 2>"$scratch/man.err"
[ ! -s "$scratch/man.err" ] || fail "man -l: $(cat "$scratch/man.err")"

cmake --workflow --preset package >/dev/null
cmake --install build/release --prefix "$scratch/prefix" >/dev/null
expect_list "the installed tree" "$(cd "$scratch/prefix" && find . -type f | sort)" \
  "./bin/d88cut
./share/man/man1/d88cut.1"

version=$(sed -n 's/^project(d88cut VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
linux=d88cut-$version-linux-$(uname -m)
expect_list "$linux.tar.gz" "$(tar tzf "build/release/$linux.tar.gz" | grep -v '/$')" \
  "$linux/bin/d88cut
$linux/share/man/man1/d88cut.1
$linux/share/doc/d88cut/README.md
$linux/share/doc/d88cut/README.ja.md
$linux/share/doc/d88cut/LICENSE
$linux/share/doc/d88cut/d88cut.txt"
[ -z "$(tar tvzf "build/release/$linux.tar.gz" | grep -v ' root/root ')" ] ||
  fail "$linux.tar.gz holds entries not owned by root"

# The Debian package: its files, lintian with no error or warning, and the program it installs
# cutting the sample.
deb=build/release/d88cut_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb"
expect_list "$deb" "$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$')" \
  "./usr/bin/d88cut
./usr/share/man/man1/d88cut.1.gz
./usr/share/doc/d88cut/copyright
./usr/share/doc/d88cut/changelog.gz"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "$deb has no dependencies from the binary"
[ "$(dpkg-deb -f "$deb" Section)" = otherosfs ] || fail "$deb is not in section otherosfs"
lintian_out=$(lintian --fail-on error,warning "$deb" 2>&1) ||
  fail "lintian reports errors or warnings: $lintian_out"
dpkg-deb -x "$deb" "$scratch/root"
file "$scratch/root/usr/bin/d88cut" | grep -q ', stripped' || fail "the program in $deb is not stripped"
mkdir "$scratch/sample"
cmake --build build/release --target d88cut_sample >/dev/null
build/release/tests/support/d88cut_sample "$scratch/sample/sample.d88" >/dev/null
(cd "$scratch/sample" && "$scratch/root/usr/bin/d88cut" sample.d88 >/dev/null) ||
  fail "the program from $deb did not cut the sample"
[ "$(find "$scratch/sample" -type f | wc -l)" -eq 38 ] || fail "the sample did not give 37 files"

cmake --workflow --preset package-windows >/dev/null
windows=d88cut-$version-windows-x86_64
zip=build/mingw-release/$windows.zip
expect_list "$windows.zip" "$(cmake -E tar tf "$zip" | grep -v '/$')" \
  "$windows/d88cut.exe
$windows/README.md
$windows/README.ja.md
$windows/README.txt
$windows/LICENSE
$windows/d88cut.txt"
mkdir "$scratch/zip"
(cd "$scratch/zip" && cmake -E tar xf "$OLDPWD/$zip")
for text in README.md README.ja.md README.txt LICENSE d88cut.txt; do
  [ -z "$(grep -c $'[^\r]$' "$scratch/zip/$windows/$text" | grep -v '^0$')" ] ||
    fail "$text in the zip has lines that do not end in CR LF"
done
x86_64-w64-mingw32-objdump -h "$scratch/zip/$windows/d88cut.exe" | grep -q '\.debug' &&
  fail "d88cut.exe in the zip is not stripped"
if x86_64-w64-mingw32-objdump -p build/mingw-release/d88cut.exe | grep 'DLL Name' |
  grep -v -i -E 'KERNEL32\.dll|msvcrt\.dll|SHELL32\.dll'; then
  fail "d88cut.exe needs a DLL that Windows does not bring"
fi

# Reproducible: the same commit built again in another folder, later, under another umask and,
# when this runs as root, by another user, gives the same archives byte for byte.
build_packages() {  # FOLDER
  cd "$1" && cmake --workflow --preset package >/dev/null &&
    cmake --workflow --preset package-windows >/dev/null
}
packages() {  # FOLDER
  echo "$1/build/release/$linux.tar.gz" "$1/$deb" "$1/$zip"
}
chmod 755 "$scratch"
git clone --quiet . "$scratch/first"
git clone --quiet . "$scratch/second"
(umask 022 && build_packages "$scratch/first")
sleep 2
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody "$scratch/second"
  setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$scratch/second" \
    bash -c "umask 077 && $(declare -f build_packages) && build_packages '$scratch/second'"
  builders="root and nobody"
else
  (umask 077 && build_packages "$scratch/second")
  builders="$(id -un) (not root: one user only)"
fi
for first in $(packages "$scratch/first"); do
  second=${first/$scratch\/first/$scratch\/second}
  cmp -s "$first" "$second" || fail "$(basename "$first") differs between two builds"
done
echo "check-packages: manual, install tree, .tar.gz, .deb and .zip as they should be;" \
  "reproducible across folders, umasks 022 and 077, and builders $builders"
