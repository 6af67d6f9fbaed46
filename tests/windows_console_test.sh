#!/bin/sh
# A Windows console shows the messages as text, whatever its code page, while redirected output
# keeps the Shift_JIS bytes (and the program's name the system's code page) with CR LF. Wine
# draws its console on the terminal it runs in, with escape sequences: the text they draw (a
# cursor moved forward stands for spaces) must be the redirected bytes, converted.
# Usage: windows_console_test.sh D88CUT_EXE SAMPLE_EXE WINE
set -eu
tool=$1 sample=$2 wine=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$wine" "$sample" sample.d88 >/dev/null
cp "$tool" 切り出し.exe

# Runs one command line twice, redirected and on a terminal, and compares what each shows; the
# terminal must show `expect`.
check() {
  what=$1 expect=$2
  shift 2
  "$wine" "$@" >redirected 2>&1 || true
  grep -q "$(printf '\r')\$" redirected || { echo "$what: redirected output has no CR LF" >&2; exit 1; }
  iconv -f CP932 -t UTF-8 redirected | tr -d '\r' >expected
  LC_ALL=C.UTF-8 script -qec "'$wine' $*" /dev/null |
    perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\e\][^\a]*\a//g; s/\r//g' \
      >shown
  grep -q "$expect" shown ||
    { echo "$what: the console shows no '$expect'" >&2; cat shown >&2; exit 1; }
  diff expected shown >&2 || { echo "$what: the console shows other text than the redirected output" >&2; exit 1; }
}

check "a run on the sample" 'を認識しました' "$tool" sample.d88
check "a missing file" 'ファイルをオープンできません' "$tool" ソーサリアン.d88
check "usage under a Japanese name" '切り出し.exe' ./切り出し.exe
echo "Windows console: the messages read as text; redirected output stays Shift_JIS"
