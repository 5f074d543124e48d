#!/usr/bin/env bash
# Measures korvane-cli against ffmpeg's remux and cp on a recording of over
# 1 GB made from real MPEG-2 content. Usage: bash bench/run-bench.sh [SIZE_MB]
set -euo pipefail
cd "$(dirname "$0")/.."

size_mb=${1:-1100}
build=build-bench
data=$build/bench-data

KORVANE_WITH_BENCH=1 bash tools/install-deps.sh
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_GUI=OFF -DKORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build $build --target korvane-cli

mkdir -p $data
long=$data/long-$size_mb.pva
if [[ ! -f $long ]]; then
  python3 tests/tools/encode_source.py pal 20 $data/source.mpg
  python3 tests/tools/pva_writer.py $data/source.mpg $data/source.pva --seed 7 --pre-bytes --split-audio
  python3 bench/make_long_recording.py $data/source.pva $long --size-mb "$size_mb"
fi

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
     "$(free -g | awk '/Mem:/ {print $2}') GiB, $(df -hT $data | awk 'NR==2 {print $2}') file system"
python3 bench/measure.py --cli $build/cli/korvane-cli --input $long --workdir $data
