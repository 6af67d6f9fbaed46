#!/usr/bin/env bash
# Measures the built web page and its parts, for the README's table of size and speed:
#
#   tools/page-size.sh [build/web/d88cut.html]
#
# the whole page, the WebAssembly (decoded, and as the base64 the page holds it in), the page's
# own sources as web/ has them, the rest (Emscripten's script and the Content-Security-Policy),
# and that script in all, with the base64. Every part of the page is in one of the three.
set -euo pipefail
cd "$(dirname "$0")/.."
page=${1:-build/web/d88cut.html}
[ -f "$page" ] || { echo "page-size: no $page (cmake --workflow --preset web)" >&2; exit 1; }
total=$(wc -c <"$page")
# The longest data: URL; Emscripten's script also names the bare prefix.
base64=$(grep -o 'data:application/octet-stream;base64,[A-Za-z0-9+/=]*' "$page" |
  awk 'length > length(longest) { longest = $0 } END { sub(/^[^,]*,/, "", longest); print longest }')
encoded=${#base64}
wasm=$(printf '%s' "$base64" | base64 -d | wc -c)
# The page's own: its template and style sheet, and every script that web/CMakeLists.txt puts in
# it, read from that list so that a script added there is counted here.
scripts=$(sed -n 's/^set(page_scripts \([^)]*\))$/\1/p' web/CMakeLists.txt)
[ -n "$scripts" ] || { echo "page-size: web/CMakeLists.txt names no page_scripts" >&2; exit 1; }
own_files=(web/d88cut.html web/page.css)
for script in $scripts; do own_files+=("web/$script"); done
own=$(cat "${own_files[@]}" | wc -c)
echo "$page: $total bytes"
echo "  WebAssembly: $wasm bytes, $encoded as base64"
echo "  the page's own (${own_files[*]#web/}): $own bytes"
echo "  the rest (Emscripten's script, pread.js, the policy): $((total - encoded - own)) bytes"
echo "  Emscripten's script in all (the rest and the base64): $((total - own)) bytes"
