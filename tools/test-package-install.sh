#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 root and converts the
# sample recording there into every kind of output (program stream, --m2v,
# --demux, Matroska, MP4, MPEG-TS) and reports on it (--info): the package's
# dependencies and the places it puts its files must be enough on a machine
# that has never seen the build.
#
# Usage: tools/test-package-install.sh [BUILD_DIR]
#   BUILD_DIR  the build tree (default: build, configured as a release build
#              when it is not there); its package is brought up to date first.
#
# The clean root is made once with debootstrap (Debian 12, minimal variant) and
# kept in BUILD_DIR/debian12-base; every run installs into a fresh copy of it,
# and downloaded packages are kept in BUILD_DIR/debian12-apt-archives for the
# next run. Remove both to start from scratch.
#
# Needs root (chroot, mounts) and access to the Debian archive, and installs
# what it needs (tools/install-deps.sh, with debootstrap); without one of them
# it prints one line saying so and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath -m "${1:-build}")
base="$build/debian12-base"
archives="$build/debian12-apt-archives"
root="$build/debian12-root"
sample=samples/testcard-pal.pva

skip() {
  echo "test-package-install: skipped: $*"
  exit 0
}
fail() {
  echo "test-package-install: FAILED: $*" >&2
  exit 1
}

[[ $(id -u) == 0 ]] || skip "needs root for chroot and mounts (run it with sudo)"
KORVANE_WITH_PACKAGE_TEST=1 bash tools/install-deps.sh ||
  skip "the Debian packages it needs could not be installed"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (apt-get install debootstrap)"
command -v unshare >/dev/null || skip "unshare (util-linux) is not installed"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
if ! cmake --build "$build" --target package -j "$(nproc)" >"$build/package-build.log" 2>&1; then
  cat "$build/package-build.log" >&2
  fail "the package did not build"
fi
package=$(ls -t "$build"/korvane_*_amd64.deb | head -n 1)

make_base() {
  rm -rf --one-file-system "$base"
  local log="$build/debian12-debootstrap.log"
  echo "test-package-install: making a clean Debian 12 root (once; log in $log)"
  if ! debootstrap --variant=minbase bookworm "$base.partial" >"$log" 2>&1; then
    rm -rf --one-file-system "$base.partial"
    if grep -qE "Failed getting release file|Couldn't download|Temporary failure resolving|Could not resolve" "$log"; then
      skip "the Debian archive cannot be reached (see $log)"
    fi
    fail "debootstrap failed, see $log"
  fi
  mv "$base.partial" "$base"
}
[[ -x "$base/usr/bin/apt-get" ]] || make_base

echo "test-package-install: installing $(basename "$package") into a copy of the clean root"
rm -rf --one-file-system "$root"
cp -a "$base" "$root"
mkdir -p "$archives/partial"
# A root thrown away after the run needs no fsync after every file dpkg writes.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/korvane-test-unsafe-io"
cp "$package" "$root/tmp/korvane.deb"
cp "$sample" "$root/tmp/recording.pva"

# The mounts live in a mount namespace of their own, so they vanish with it on
# every way out and the copy can be removed safely afterwards.
status=0
unshare --mount --propagation private bash -euo pipefail -s "$root" "$archives" <<'IN_NAMESPACE' || status=$?
root=$1
archives=$2
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --bind "$archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

if ! { in_root apt-get update -qq &&
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/korvane.deb; } \
  >"$root/apt.log" 2>&1; then
  cat "$root/apt.log" >&2
  exit 1
fi
for program in korvane korvane-cli; do
  if in_root ldd "/usr/bin/$program" | grep "not found"; then
    echo "test-package-install: /usr/bin/$program misses libraries" >&2
    exit 1
  fi
done
in_root korvane-cli --version
in_root korvane-cli --info /tmp/recording.pva >/dev/null
# Every kind of output, each told by its first bytes (the root has no ffprobe).
bytes_at() { od -An -tx1 -j "$2" -N "$3" "$root/tmp/$1" | tr -d ' \n'; }
expect() {
  local file=$1 offset=$2 want=$3
  if [[ $(bytes_at "$file" "$offset" $((${#want} / 2))) != "$want" ]]; then
    echo "test-package-install: $file does not hold what its kind begins with ($want at byte $offset)" >&2
    exit 1
  fi
}
in_root korvane-cli -q /tmp/recording.pva
expect recording.pva.mpg 0 000001ba
end_code=$(tail -c 4 "$root/tmp/recording.pva.mpg" | od -An -tx1 | tr -d ' \n')
if [[ "$end_code" != 000001b9 ]]; then
  echo "test-package-install: the conversion did not end with the program end code" >&2
  exit 1
fi
in_root korvane-cli -q --m2v /tmp/recording.pva # from the first stamped packet on, mid-picture
expect recording.pva.m2v $(($(stat -c %s "$root/tmp/recording.pva.m2v") - 4)) 000001b9
in_root korvane-cli -q --demux -o /tmp/demuxed /tmp/recording.pva
expect demuxed.m2v 0 000001b3
expect demuxed.mp2 0 ff
in_root korvane-cli -q -o /tmp/recording.mkv /tmp/recording.pva
expect recording.mkv 0 1a45dfa3
in_root korvane-cli -q -o /tmp/recording.mp4 /tmp/recording.pva
expect recording.mp4 4 66747970 # "ftyp"
in_root korvane-cli -q -o /tmp/recording.ts /tmp/recording.pva
expect recording.ts 0 47
expect recording.ts 188 47
IN_NAMESPACE

rm -rf --one-file-system "$root"
((status == 0)) || fail "see the lines above"
echo "test-package-install: the package installed into a clean Debian 12 root and converted $sample there" \
  "to every kind of output"
