#!/usr/bin/env bash
# Builds the fuzz targets with clang-14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ and runs each for a while.
#
#   tools/run-fuzz.sh [SECONDS [TARGET...]]
#
# SECONDS per target, 60 unless given; TARGET one of process_packet,
# extract_video, runs, report, streams, pack_outputs (all six unless given), run one after the other.
# The corpus grows in build-fuzz/corpus/<target>/ and is reused by the next
# run, so longer or repeated runs go deeper. A finding is kept in
# build-fuzz/findings/<target>/; copy it into fuzz/regressions/<target>/ so
# every build replays it, then fix the cause. Exit status 1 on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(process_packet extract_video runs report streams pack_outputs)
fi

KORVANE_WITH_FUZZ=1 bash tools/install-deps.sh

build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DKORVANE_FUZZ=ON -DKORVANE_SANITIZE=ON -DKORVANE_BUILD_GUI=OFF -DKORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]/%/_fuzzer}"
PYTHONDONTWRITEBYTECODE=1 python3 fuzz/make_seeds.py --real-content "$build/seeds" >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

found=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  echo "== $target: ${seconds} s"
  status=0
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$build/seeds" >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if ((status == 0)); then
    echo "$target: ${executions:-?} executions in ${seconds} s, no finding"
  else
    found=1
    echo "$target: FINDING after ${executions:-?} executions (exit $status); see $log and $findings/"
    grep -m 5 -E 'ERROR|runtime error|property violated|deadly signal|timeout' "$log" || true
  fi
done
exit "$found"
