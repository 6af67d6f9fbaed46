#!/bin/sh
# A Windows console shows the messages as text, whatever its code page, while redirected output
# keeps the Shift_JIS bytes (and the program's name the system's code page) with CR LF. Wine
# draws its console on the terminal it runs in, with escape sequences: the text they draw (a
# cursor moved forward stands for spaces) must be the redirected bytes, converted. Run from a
# command line (Wine's, here) the program never waits; started by Explorer (a stand-in named
# explorer.exe), it says where the files went and waits for Enter.
# Usage: windows_console_test.sh D88CUT_EXE SAMPLE_EXE EXPLORER_EXE WINE
set -eu
tool=$1 sample=$2 explorer=$3 wine=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$wine" "$sample" sample.d88 >/dev/null
cp "$tool" 切り出し.exe

# The text that Wine's escape sequences draw.
drawn() {
  perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\e\][^\a]*\a//g; s/\r//g'
}

# Runs one command line twice, redirected and on a terminal, and compares what each shows; the
# terminal must show `expect`.
check() {
  what=$1 expect=$2
  shift 2
  "$wine" "$@" >redirected 2>&1 || true
  grep -q "$(printf '\r')\$" redirected || { echo "$what: redirected output has no CR LF" >&2; exit 1; }
  iconv -f CP932 -t UTF-8 redirected | tr -d '\r' >expected
  LC_ALL=C.UTF-8 script -qec "'$wine' $*" /dev/null | drawn >shown
  grep -q "$expect" shown ||
    { echo "$what: the console shows no '$expect'" >&2; cat shown >&2; exit 1; }
  diff expected shown >&2 || { echo "$what: the console shows other text than the redirected output" >&2; exit 1; }
}

check "a run on the sample" 'を認識しました' "$tool" sample.d88
check "a missing file" 'ファイルをオープンできません' "$tool" ソーサリアン.d88
check "usage under a Japanese name" '切り出し.exe' ./切り出し.exe

# As Explorer starts it: on a console with a key pressed now and then (a key that comes before
# the console reads keys is lost), the run ends with the folder and the prompt, and ends on Enter.
# Without a file, as when double-clicked, there is no folder to tell of.
explorer_run() {  # WHAT EXPECTED_STATUS ARGUMENTS...
  what=$1 expected=$2
  shift 2
  status=0
  (while printf '\r' 2>/dev/null; do sleep 1; done) |
    LC_ALL=C.UTF-8 script -qec "'$wine' '$explorer' $*" /dev/null >drawing || status=$?
  drawn <drawing >waited
  [ "$status" -eq "$expected" ] ||
    { echo "$what: status $status, not $expected" >&2; cat waited >&2; exit 1; }
  grep -q 'Enter キーを押すと閉じます / Press Enter to close: ' waited ||
    { echo "$what: no prompt to press Enter" >&2; cat waited >&2; exit 1; }
}
explorer_run "a file dropped on the program" 0 "'$tool'" sample.d88
grep -q "^書き出し先のフォルダー / Output folder: Z:.*$(basename "$scratch")\$" waited ||
  { echo "a file dropped on the program: the folder is not told" >&2; cat waited >&2; exit 1; }
explorer_run "the program double-clicked" 1 "'$tool'"
! grep -q 'Output folder' waited ||
  { echo "the program double-clicked: a folder is told, though nothing was cut" >&2; exit 1; }
# Standard input that is not a console cannot answer: no prompt, no wait.
"$wine" "$explorer" "$tool" sample.d88 </dev/null >redirected 2>&1
! grep -q 'Press Enter' redirected || { echo "a run with no console to answer waited" >&2; exit 1; }

echo "Windows console: the messages read as text; redirected output stays Shift_JIS;" \
  "only a run started by Explorer waits for Enter"
