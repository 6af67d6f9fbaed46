#!/usr/bin/env bash
# Checks what users get: both manual pages render without a warning, cmake --install puts
# exactly the program and its manuals under the prefix, the Linux .tar.gz, the Debian package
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

# The pages are UTF-8 (-k), with Japanese text that only a UTF-8 device can show.
for page in doc/d88cut.1 doc/ja/d88cut.1; do
  warnings=$(groff -k -man -t -ww -Tutf8 -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
  LC_ALL=C.UTF-8 man --warnings -l "$page" >/dev/null 2>"$scratch/man.err"
  [ ! -s "$scratch/man.err" ] || fail "man -l $page: $(cat "$scratch/man.err")"
done
mandoc -T lint doc/d88cut.1 || fail "mandoc warns about doc/d88cut.1"
# Japanese sentences have no spaces to break a source line at: mandoc's style notes on long
# lines do not apply.
mandoc -T lint -W warning doc/ja/d88cut.1 || fail "mandoc warns about doc/ja/d88cut.1"

version=$(sed -n 's/^project(d88cut VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "CMakeLists.txt gives no project version"
# Each manual page as the packages hold it: the source with the project's version in the .TH
# line's footer, and nothing else changed.
for page in doc/d88cut.1 doc/ja/d88cut.1; do
  mkdir -p "$scratch/expected/$(dirname "$page")"
  sed "s/^\(\.TH D88CUT 1 [0-9-]* \)\"d88cut\" /\1\"d88cut $version\" /" "$page" \
    >"$scratch/expected/$page"
  grep -q "^\.TH D88CUT 1 [0-9-]* \"d88cut $version\" " "$scratch/expected/$page" ||
    fail "the .TH line of $page is not the one the build puts the version in"
done
same_page() {  # FILE SOURCE: FILE is SOURCE's page as packaged
  cmp -s "$1" "$scratch/expected/$2" || fail "$1 is not $2 with the version $version"
}
text_names_version() {  # FILE WHAT: the manual as text FILE ends with the footer of the version
  tr -d '\r' <"$1" | grep -v '^[[:space:]]*$' | tail -n 1 | grep -q "^d88cut $version " ||
    fail "$2 does not end with a footer that names the version $version"
}

cmake --workflow --preset package >/dev/null
cmake --install build/release --prefix "$scratch/prefix" >/dev/null
expect_list "the installed tree" "$(cd "$scratch/prefix" && find . -type f | sort)" \
  "./bin/d88cut
./share/man/man1/d88cut.1
./share/man/ja/man1/d88cut.1"
same_page "$scratch/prefix/share/man/man1/d88cut.1" doc/d88cut.1
same_page "$scratch/prefix/share/man/ja/man1/d88cut.1" doc/ja/d88cut.1
linux=d88cut-$version-linux-$(uname -m)
expect_list "$linux.tar.gz" "$(tar tzf "build/release/$linux.tar.gz" | grep -v '/$')" \
  "$linux/bin/d88cut
$linux/share/man/man1/d88cut.1
$linux/share/man/ja/man1/d88cut.1
$linux/share/doc/d88cut/README.md
$linux/share/doc/d88cut/README.ja.md
$linux/share/doc/d88cut/LICENSE
$linux/share/doc/d88cut/d88cut.txt
$linux/share/doc/d88cut/d88cut.ja.txt
$linux/share/doc/d88cut/d88cut.html"
[ -z "$(tar tvzf "build/release/$linux.tar.gz" | grep -v ' root/root ')" ] ||
  fail "$linux.tar.gz holds entries not owned by root"
# The README says what the archive's program needs of the system: no glibc newer than 2.34 and
# no libstdc++ newer than GCC 9's (symbol versions GLIBC_2.34 and GLIBCXX_3.4.26).
mkdir "$scratch/tar"
tar xzf "build/release/$linux.tar.gz" -C "$scratch/tar"
same_page "$scratch/tar/$linux/share/man/man1/d88cut.1" doc/d88cut.1
same_page "$scratch/tar/$linux/share/man/ja/man1/d88cut.1" doc/ja/d88cut.1
for text in d88cut.txt d88cut.ja.txt; do
  text_names_version "$scratch/tar/$linux/share/doc/d88cut/$text" "$text in $linux.tar.gz"
done
newest() {  # PREFIX: the newest symbol version with that prefix that the program needs
  objdump -T "$scratch/tar/$linux/bin/d88cut" | grep -o "(${1}_[0-9][0-9.]*)" |
    tr -d '()' | sed "s/^${1}_//" | sort -V | tail -n 1
}
for need in GLIBC:2.34 GLIBCXX:3.4.26; do
  found=$(newest "${need%%:*}")
  [ -n "$found" ] || fail "objdump shows no ${need%%:*} version in the program of $linux.tar.gz"
  [ "$(printf '%s\n' "$found" "${need#*:}" | sort -V | tail -n 1)" = "${need#*:}" ] ||
    fail "the program of $linux.tar.gz needs ${need%%:*}_$found, newer than the README says"
done

# The Debian package: its files, lintian with no error or warning, and the program it installs
# cutting the sample.
deb=build/release/d88cut_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb"
expect_list "$deb" "$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$')" \
  "./usr/bin/d88cut
./usr/share/man/man1/d88cut.1.gz
./usr/share/man/ja/man1/d88cut.1.gz
./usr/share/doc/d88cut/copyright
./usr/share/doc/d88cut/changelog.gz
./usr/share/doc/d88cut/README.md.gz
./usr/share/doc/d88cut/README.ja.md.gz
./usr/share/d88cut/d88cut.html"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "$deb has no dependencies from the binary"
[ "$(dpkg-deb -f "$deb" Section)" = otherosfs ] || fail "$deb is not in section otherosfs"
lintian_out=$(lintian --fail-on error,warning "$deb" 2>&1) ||
  fail "lintian reports errors or warnings: $lintian_out"
dpkg-deb -x "$deb" "$scratch/root"
file "$scratch/root/usr/bin/d88cut" | grep -q ', stripped' || fail "the program in $deb is not stripped"
for pair in README.md:usr/share/doc/d88cut/README.md.gz README.ja.md:usr/share/doc/d88cut/README.ja.md.gz \
  "$scratch/expected/doc/d88cut.1:usr/share/man/man1/d88cut.1.gz" \
  "$scratch/expected/doc/ja/d88cut.1:usr/share/man/ja/man1/d88cut.1.gz"; do
  gzip -dc "$scratch/root/${pair#*:}" | cmp -s - "${pair%%:*}" ||
    fail "/${pair#*:} in $deb is not ${pair%%:*}"
done
cmp -s "$scratch/root/usr/share/d88cut/d88cut.html" "$scratch/tar/$linux/share/doc/d88cut/d88cut.html" ||
  fail "the web page in $deb is not the one in $linux.tar.gz"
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
$windows/README.md.txt
$windows/README.ja.md.txt
$windows/README.txt
$windows/LICENSE.txt
$windows/d88cut.txt
$windows/d88cut.ja.txt
$windows/d88cut.html"
mkdir "$scratch/zip"
(cd "$scratch/zip" && cmake -E tar xf "$OLDPWD/$zip")
# The web page, the same in both archives, as Emscripten built it for them.
cmp -s "$scratch/zip/$windows/d88cut.html" "$scratch/tar/$linux/share/doc/d88cut/d88cut.html" ||
  fail "the web page differs between $linux.tar.gz and $windows.zip"
grep -q 'Content-Security-Policy' "$scratch/zip/$windows/d88cut.html" ||
  fail "the web page in $windows.zip is not the built page"
bom=$'\xef\xbb\xbf'
# Every file but the program and the page is text that Explorer opens on a double click, by its
# .txt ending, and Notepad reads as UTF-8, by its byte order mark.
for text in $(cmake -E tar tf "$zip" | grep -v -e '/$' -e '\.exe$' -e '\.html$'); do
  text=${text#"$windows/"}
  case $text in *.txt) ;; *) fail "$text in the zip does not end in .txt" ;; esac
  [ -z "$(grep -c $'[^\r]$' "$scratch/zip/$windows/$text" | grep -v '^0$')" ] ||
    fail "$text in the zip has lines that do not end in CR LF"
  # Notepad takes a .txt file without the mark for the system's code page.
  [ "$(head -c 3 "$scratch/zip/$windows/$text")" = "$bom" ] ||
    fail "$text in the zip does not start with a UTF-8 byte order mark"
done
for text in d88cut.txt d88cut.ja.txt; do
  text_names_version "$scratch/zip/$windows/$text" "$text in $windows.zip"
done
x86_64-w64-mingw32-objdump -h "$scratch/zip/$windows/d88cut.exe" | grep -q '\.debug' &&
  fail "d88cut.exe in the zip is not stripped"
# The version resource, which Explorer's Properties shows: the project's version in both numbers
# and both texts.
x86_64-w64-mingw32-windres -i "$scratch/zip/$windows/d88cut.exe" -O rc >"$scratch/resources.rc" ||
  fail "windres cannot read the resources of d88cut.exe in the zip"
numbers="${version//./, }, 0"
for line in "FILEVERSION $numbers" "PRODUCTVERSION $numbers" \
  "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
  'VALUE "OriginalFilename", "d88cut.exe"'; do
  sed 's/^[[:space:]]*//' "$scratch/resources.rc" | grep -q -x -F "$line" ||
    fail "d88cut.exe in the zip has no $line in its version resource"
done
# The application manifest, which lets Windows give the program paths past 260 characters.
grep -a -q '<longPathAware [^>]*>true</longPathAware>' "$scratch/zip/$windows/d88cut.exe" ||
  fail "d88cut.exe in the zip carries no manifest that says longPathAware"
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
echo "check-packages: manuals, install tree, .tar.gz (and what it needs of glibc), .deb and .zip as they should be;" \
  "reproducible across folders, umasks 022 and 077, and builders $builders"
