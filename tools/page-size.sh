#!/usr/bin/env bash
# Measures the built web page and its parts, for the README's table of size and speed:
#
#   tools/page-size.sh [build/web/d88cut.html]
#
# the whole page, the WebAssembly (decoded, and as the base64 the page holds it in), the page's
# own sources as web/ has them, and the rest: Emscripten's script and the Content-Security-Policy.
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
own=$(cat web/d88cut.html web/page.js web/zip.js web/page.css | wc -c)
echo "$page: $total bytes"
echo "  WebAssembly: $wasm bytes, $encoded as base64"
echo "  the page's own (web/d88cut.html, page.js, zip.js, page.css): $own bytes"
echo "  the rest (Emscripten's script, pread.js, the policy): $((total - encoded - own)) bytes"
