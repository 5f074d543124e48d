#!/usr/bin/env bash
# Measures korvane-cli against cp and ffmpeg on a recording of over 1 GB made
# from real MPEG-2 content: page cache warm, after dropping the page cache, a
# batch of 8 recordings with -j 1 and -j 2 beside one and two cp at once, a
# damaged copy of the recording mended, and the program's own memory on the
# 20-second source and on the long recording.
# Run it as root (dropping the page cache needs it) on an otherwise idle
# machine; it takes about 8 minutes.
# Usage: bash bench/run-bench.sh [SIZE_MB]
set -euo pipefail
cd "$(dirname "$0")/.."

size_mb=${1:-1100}
batch_mb=$((size_mb / 4))
build=build-bench
data=$build/bench-data

KORVANE_WITH_BENCH=1 bash tools/install-deps.sh
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_GUI=OFF -DKORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build $build --target korvane-cli

mkdir -p $data
# 4:3, so that the DVD output takes it too.
source=$data/source-4x3.pva
if [[ ! -f $source ]]; then
  python3 tests/tools/encode_source.py pal 20 $data/source-4x3.mpg --aspect 4:3
  python3 tests/tools/pva_writer.py $data/source-4x3.mpg $source --seed 7 --pre-bytes --split-audio
fi
# The counters run on across the repetitions (older files here did not): named anew.
long=$data/long-4x3-continuous-$size_mb.pva
[[ -f $long ]] || python3 bench/make_long_recording.py $source $long --size-mb "$size_mb"
damaged=$data/damaged-4x3-$size_mb.pva
[[ -f $damaged ]] || python3 bench/damage_recording.py $long $damaged
# Eight files of their own (the batch refuses one file named twice, hard links included).
batch=()
for i in 1 2 3 4 5 6 7 8; do
  recording=$data/batch-4x3-continuous-$batch_mb-$i.pva
  if [[ ! -f $recording ]]; then
    [[ -f $data/batch-4x3-continuous-$batch_mb-1.pva ]] || python3 bench/make_long_recording.py $source $recording --size-mb "$batch_mb"
    [[ -f $recording ]] || cp $data/batch-4x3-continuous-$batch_mb-1.pva $recording
  fi
  batch+=("$recording")
done

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
     "$(free -g | awk '/Mem:/ {print $2}') GiB, $(df -hT $data | awk 'NR==2 {print $2}') file system;" \
     "load average $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%Y-%m-%d %H:%M UTC')"
python3 bench/measure.py --cli $build/cli/korvane-cli --input $long --batch "${batch[@]}" --damaged $damaged \
  --short $source --workdir $data
