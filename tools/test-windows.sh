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
# program fails every time and still fails the suite. The suite includes a check of what a
# Windows console shows (tests/windows_console_test.sh).
cmake --workflow --preset test-mingw
# File names outside the system's code page: Wine in the C.UTF-8 locale has code page 1252.
LC_ALL=C.UTF-8 D88CUT_REQUIRE_CODE_PAGE=1252 ctest --preset mingw -R FileNamesInAnyScript

