#!/usr/bin/env bash
# Checks what users get: the manual page renders without a warning, cmake --install puts
# exactly the program and its manual under the prefix, and the Linux .tar.gz and the Windows
# .zip hold exactly what they should.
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

cmake --workflow --preset package-windows >/dev/null
windows=d88cut-$version-windows-x86_64
expect_list "$windows.zip" "$(cmake -E tar tf "build/mingw-release/$windows.zip" | grep -v '/$')" \
  "$windows/d88cut.exe
$windows/README.md
$windows/README.ja.md
$windows/LICENSE
$windows/d88cut.txt"
if x86_64-w64-mingw32-objdump -p build/mingw-release/d88cut.exe | grep 'DLL Name' |
  grep -v -i -E 'KERNEL32\.dll|msvcrt\.dll'; then
  fail "d88cut.exe needs a DLL that Windows does not bring"
fi
echo "check-packages: manual, install tree and both archives as they should be"
