#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the project's own translation
# units, from the compilation database of a configured build folder:
#
#   tools/run-tidy.sh [BUILD_FOLDER]      (build/ unless given)
#
# Any finding fails the run. Left out: generated code (Qt's moc, in the build
# folder).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "no $build/compile_commands.json: configure that build first (cmake --preset release)" >&2
  exit 2
fi
tidy=run-clang-tidy-14
command -v "$tidy" >/dev/null || tidy=run-clang-tidy

"$tidy" -p "$build" -quiet -j "$(nproc)" "^$PWD/(?!build)" >"$build/clang-tidy.log" 2>&1 ||
  {
    grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u >&2
    echo "clang-tidy found the above; the whole log is $build/clang-tidy.log" >&2
    exit 1
  }
echo "clang-tidy: no findings"
