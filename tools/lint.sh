#!/usr/bin/env bash
# Checks the C++ sources as CI does: every one formatted as the committed .clang-format says,
# clang-tidy (with the committed .clang-tidy) silent on the tool and its tests, and cppcheck too.
#
#   tools/lint.sh            all three
#   tools/lint.sh format     clang-format only (a second or two)
#   tools/lint.sh tidy       clang-tidy only (a few minutes: the host, Windows and web builds)
#   tools/lint.sh cppcheck   cppcheck only (a few seconds)
#
# Files not yet committed are checked too. `clang-format -i FILE` mends the format; clang-tidy
# names each finding with its check. clang-tidy takes the compile commands of build/dev, and
# checks the Windows and web sources by those of build/mingw and build/web (MinGW-w64's and
# Emscripten's headers), all three configured here (cmake --preset) without building. LINT_JOBS
# sets how many run at once.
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

# Of the files given NUL-separated, those that the build in folder $1 compiles: another
# platform's system side (d88/file_reader_windows.cpp, say) needs that platform's headers.
compiled() {
  while IFS= read -r -d '' file; do
    if grep -qF "\"file\": \"$PWD/$file\"" "$1/compile_commands.json"; then
      printf '%s\0' "$file"
    fi
  done
}

# clang-tidy on every source that the build in folder $1 compiles, with the compiler arguments
# that follow added (a target and its headers); the status says whether it found anything.
tidy_build() {
  local build=$1
  shift
  local extra=()
  for argument in "$@"; do extra+=("--extra-arg=$argument"); done
  # clang-tidy counts on stderr what it found and what it left out; only findings matter.
  set +e
  sources 'platform/*.cpp' 'd88/*.cpp' 'extract/*.cpp' 'tests/*.cpp' 'web/*.cpp' main.cpp |
    compiled "$build" |
    xargs -0 -r -n 1 -P "$jobs" clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
      "${extra[@]}" --header-filter="^$PWD/(platform|d88|extract|tests|web)/" 2>&1 |
    grep -v -E '^[0-9]+ warnings? (generated|treated as errors)\.$'
  local found=${PIPESTATUS[2]}
  set -e
  return "$found"
}

# The folders of the C++ library's headers that a compiler looks in, one a line (clang takes
# its own in place of the compiler's other headers, and finds the C library's itself).
library_header_folders() {
  echo | "$@" -x c++ -E -v - 2>&1 >/dev/null |
    sed -n '/^#include <...> search starts here:$/,/^End of search list\.$/p' |
    sed -n 's|^ \(.*/c++.*\)|\1|p'
}

# clang-tidy on build/$1, which its preset configures, where its compiler $2 is installed; the
# arguments after those are clang's for that build.
tidy_preset() {
  local preset=$1 compiler=$2
  shift 2
  if ! command -v "$compiler" >/dev/null; then
    echo "lint: no $compiler, so the $preset build's sources are not checked" >&2
    return 1
  fi
  cmake --preset "$preset" >/dev/null
  if ! tidy_build "build/$preset" "$@"; then
    echo "lint: clang-tidy found the problems above in the $preset build" >&2
    return 1
  fi
}

if [ "$what" = all ] || [ "$what" = tidy ]; then
  tidy_preset dev "${CXX:-c++}" || status=1
  # The Windows program's sources and tests as MinGW builds them: clang's own front end for that
  # target, with the C++ library of the compiler that the toolchain file names. Not the plain
  # x86_64-w64-mingw32-g++: where it is the win32 thread model's, its library has no std::mutex.
  mingw=$(sed -n 's/^set(CMAKE_CXX_COMPILER \([^)]*\))$/\1/p' cmake/mingw-w64-x86_64.cmake)
  [ -n "$mingw" ] || { echo "lint: cmake/mingw-w64-x86_64.cmake names no C++ compiler" >&2; exit 2; }
  windows_arguments=(--target=x86_64-w64-mingw32)
  if command -v "$mingw" >/dev/null; then
    while IFS= read -r folder; do windows_arguments+=("-isystem$folder"); done \
      < <(library_header_folders "$mingw")
  fi
  tidy_preset mingw "$mingw" "${windows_arguments[@]}" || status=1
  # The web page's sources, with Emscripten's target and system headers.
  web_arguments=()
  if command -v em++ >/dev/null; then
    read -r -a web_arguments < <(em++ --cflags 2>/dev/null)
  fi
  tidy_preset web em++ "${web_arguments[@]}" || status=1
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
      --suppress=unusedStructMember:tests/system_faults_state.h \
      -U_WIN32 -UEMSCRIPTEN -I . -I tests -I tests/support; then
    echo "lint: cppcheck found the problems above" >&2
    status=1
  fi
fi
exit "$status"
