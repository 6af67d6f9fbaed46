#!/usr/bin/env bash
# Checks the C++ sources as CI does: every one formatted as the committed .clang-format says,
# clang-tidy (with the committed .clang-tidy) silent on the tool and its tests, and cppcheck too.
#
#   tools/lint.sh            all three
#   tools/lint.sh format     clang-format only (a second or two)
#   tools/lint.sh tidy       clang-tidy only (about a minute)
#   tools/lint.sh cppcheck   cppcheck only (a few seconds)
#
# Files not yet committed are checked too. `clang-format -i FILE` mends the format; clang-tidy
# names each finding with its check. clang-tidy takes the compile commands of build/dev, which
# this configures (cmake --preset dev) without building. LINT_JOBS sets how many run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
case $what in all | format | tidy | cppcheck) ;; *)
  echo "usage: tools/lint.sh [format|tidy|cppcheck]" >&2
  exit 2
  ;;
esac
jobs=${LINT_JOBS:-4}
status=0

sources() {  # PATTERN...: tracked and new files, not ignored ones
  git ls-files -z --cached --others --exclude-standard -- "$@" |
    while IFS= read -r -d '' file; do [ -f "$file" ] && printf '%s\0' "$file"; done
}

if [ "$what" = all ] || [ "$what" = format ]; then
  if ! sources '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror; then
    echo "lint: clang-format would change the files above (clang-format -i FILE)" >&2
    status=1
  fi
fi

# Of the files given NUL-separated, those build/dev compiles: another platform's system side
# (d88/file_reader_windows.cpp, say) needs that platform's headers.
compiled() {
  while IFS= read -r -d '' file; do
    if grep -qF "\"file\": \"$PWD/$file\"" build/dev/compile_commands.json; then
      printf '%s\0' "$file"
    fi
  done
}

if [ "$what" = all ] || [ "$what" = tidy ]; then
  cmake --preset dev >/dev/null
  # clang-tidy counts on stderr what it found and what it left out; only findings matter.
  set +e
  sources 'platform/*.cpp' 'd88/*.cpp' 'extract/*.cpp' 'tests/*.cpp' main.cpp | compiled |
    xargs -0 -r -n 1 -P "$jobs" clang-tidy -p build/dev --quiet --warnings-as-errors='*' \
      --header-filter="^$PWD/(platform|d88|extract|tests)/" 2>&1 |
    grep -v -E '^[0-9]+ warnings? (generated|treated as errors)\.$'
  tidy_status=${PIPESTATUS[2]}
  set -e
  if [ "$tidy_status" -ne 0 ]; then
    echo "lint: clang-tidy found the problems above" >&2
    status=1
  fi
fi
# cppcheck on what this system builds (another platform's system side is left out, as for
# clang-tidy). Raw loops are kept where they read plainly: its advice to use an algorithm instead
# is not followed. The Windows side's members look unused from here.
if [ "$what" = all ] || [ "$what" = cppcheck ]; then
  if ! sources 'platform/*.cpp' 'd88/*.cpp' 'extract/*.cpp' 'tests/*.cpp' 'fuzz/*.cpp' \
    'bench/*.cpp' main.cpp |
    while IFS= read -r -d '' file; do
      case $file in *_windows.cpp | *_web.cpp) ;; *) printf '%s\0' "$file" ;; esac
    done | xargs -0 -r cppcheck --quiet --std=c++17 --library=googletest --inline-suppr \
      --enable=warning,style,performance,portability --error-exitcode=1 \
      --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
      --suppress=unusedStructMember:tests/system_faults.cpp \
      -U_WIN32 -UEMSCRIPTEN -I . -I tests -I tests/support; then
    echo "lint: cppcheck found the problems above" >&2
    status=1
  fi
fi
exit "$status"
