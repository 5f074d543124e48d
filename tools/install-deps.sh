#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Korvane need.
# Does nothing when they are all present already.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config   # the build
  clang-format-14 clang-tidy-14      # the format check and the static checks
  nlohmann-json3-dev                 # korvane-cli's JSON report (header-only)
  libavformat-dev libavcodec-dev     # korvane-cli's Matroska, MP4 and MPEG-TS outputs (libav's muxers)
  libgtest-dev                       # unit tests
  qt6-base-dev fonts-dejavu-core     # the dialog, and a font to lay it out with
  python3 ffmpeg                     # test fixtures and the independent player that checks our output
  dvdauthor                          # the DVD authoring tool that the DVD output's VOBs are tested with
  comskip                            # an advert detector whose EDL cut lists the cutting tests read back
  xvfb xauth                         # a virtual display for the dialog's screenshot
  scdoc librsvg2-bin dpkg-dev        # manual pages, icons, the package's dependencies (dpkg-shlibdeps)
  file                               # CPack's Debian generator asks it what each packaged file is
  desktop-file-utils appstream       # checks of the desktop files: launcher entry and metainfo validators,
  shared-mime-info libglib2.0-bin    # the MIME database and GIO's view of it,
  man-db bash-completion zsh         # the manual pages rendered, completion as the shells run it
)
if [[ "${KORVANE_WITH_FUZZ:-0}" == 1 ]]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
if [[ "${KORVANE_WITH_BENCH:-0}" == 1 ]]; then
  packages+=(hyperfine time)
fi
if [[ "${KORVANE_WITH_PACKAGE_TEST:-0}" == 1 ]]; then
  packages+=(debootstrap)  # a clean Debian 12 root to install the package into
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=""
if [[ $(id -u) != 0 ]]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
