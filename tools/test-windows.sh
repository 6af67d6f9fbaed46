#!/usr/bin/env bash
# Builds the Windows program and its whole test suite with MinGW-w64 and runs them under Wine,
# in a Wine prefix of its own that is removed afterwards, with no display and no Wine chatter.
# Wine runs in a Japanese locale, so that the Windows code page is 932 as on a Japanese system.
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
export WINEPREFIX="$scratch/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
export LC_ALL=ja_JP.UTF-8
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A persistent server and a booted prefix first: otherwise a test that captures output can wait
# on Wine's services starting for minutes.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1
# Wine now and then fails to start a process at all (the test "fails" in no time, printing
# nothing), so the mingw test preset runs a failed test up to three times: a fault of the
# program fails every time and still fails the suite.
cmake --workflow --preset test-mingw
# File names outside the system's code page: Wine in the C.UTF-8 locale has code page 1252.
LC_ALL=C.UTF-8 D88CUT_REQUIRE_CODE_PAGE=1252 ctest --preset mingw -R FileNamesInAnyScript

# A Windows console shows the messages as text, whatever its code page. Wine draws its console
# on the terminal it runs in, with escape sequences: compare the text they draw (a cursor moved
# forward stands for spaces) with the redirected Shift_JIS bytes converted.
build="$PWD/build/mingw"
mkdir -p "$scratch/console"
cd "$scratch/console"
wine "$build/tests/support/d88cut_sample.exe" sample.d88 >/dev/null
wine "$build/d88cut.exe" sample.d88 >redirected
grep -q $'\r$' redirected || { echo "redirected output has no CR LF" >&2; exit 1; }
iconv -f CP932 -t UTF-8 redirected | tr -d '\r' >expected
LC_ALL=C.UTF-8 script -qec "wine '$build/d88cut.exe' sample.d88" /dev/null |
  perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\e\][^\a]*\a//g; s/\r//g' \
    >shown
grep -q 'を認識しました' shown || { echo "the console shows no Japanese text" >&2; exit 1; }
diff expected shown >&2 || { echo "the console shows other text than the redirected output" >&2; exit 1; }
echo "Windows console: the messages read as text; redirected output stays Shift_JIS"
