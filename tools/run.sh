#!/usr/bin/env bash
# Builds Korvane, converts a recording (the committed sample unless one is
# given) with korvane-cli, and opens the dialog when there is a display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"

input=${1:-}
if [[ -z "$input" ]]; then
  input=$(ls samples/*.pva 2>/dev/null | head -n 1 || true)
fi
if [[ -n "$input" ]]; then
  output_dir=$(mktemp -d)
  cp "$input" "$output_dir/"
  copy="$output_dir/$(basename "$input")"
  build/cli/korvane-cli "$copy"
  echo "Program stream written to $copy.mpg"
  if command -v ffprobe >/dev/null; then  # what an independent player finds in it
    ffprobe -v fatal -show_entries stream=codec_name,codec_type -of compact "$copy.mpg"
  fi
fi

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x build/app/korvane ]]; then
  exec build/app/korvane
else
  echo "No display: the dialog (build/app/korvane) was not started."
fi
