#!/usr/bin/env bash
# Builds everything and runs every check, each build from its CMake preset
# (CMakePresets.json):
#   - the format check (.clang-format);
#   - release, warnings as errors: all tests, then clang-tidy (.clang-tidy);
#   - sanitize: all tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   - tsan: conversions on two threads at once, and korvane-cli -j batches,
#     under ThreadSanitizer;
#   - core: the conversion core and korvane-cli without Qt.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

jobs=$(nproc)

echo "== format"
bash tools/check-format.sh

echo "== release build, all tests"
cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

echo "== clang-tidy"
bash tools/run-tidy.sh build

echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer), all tests"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

echo "== ThreadSanitizer build, conversions on two threads, korvane-cli -j"
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

echo "== core build without Qt"
cmake --preset core
cmake --build --preset core -j "$jobs"
