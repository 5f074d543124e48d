#!/usr/bin/env bash
# Runs the README's two set-up commands, `bash tools/run.sh` and then
# `bash tools/run-tests.sh`, in a clean Debian 12 root (debootstrap, minimal
# variant), as on a new user's machine: a package that the build or the tests
# need and tools/install-deps.sh does not install shows here before it reaches
# a user. Run it before resolving an issue that adds a dependency. Not part of
# CI: it downloads every package and runs every build and test (40 minutes and
# more on 2 cores).
#
# Usage: sudo bash tools/check-fresh-setup.sh [WORK_DIR]
#   WORK_DIR  where the clean root is made and kept (default: build-fresh-setup).
#             The base root is made once (WORK_DIR/debian12-base; the package
#             test's base in build/debian12-base is reused when it is there),
#             and every run starts from a fresh copy of it. The log of the two
#             commands is WORK_DIR/fresh-setup.log.
#
# The working tree's files that git knows (committed or not, ignored ones left
# out) are copied into the root; nothing of this machine's build goes in.
#
# Needs root (chroot, mounts), debootstrap and access to the Debian archive;
# without one of them it prints one line saying so and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(realpath -m "${1:-build-fresh-setup}")
base="$work/debian12-base"
root="$work/debian12-root"
log="$work/fresh-setup.log"
package_test_base=build/debian12-base

skip() {
  echo "check-fresh-setup: skipped: $*"
  exit 0
}
fail() {
  echo "check-fresh-setup: FAILED: $*" >&2
  exit 1
}

[[ $(id -u) == 0 ]] || skip "needs root for chroot and mounts (run it with sudo)"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (apt-get install debootstrap)"
command -v unshare >/dev/null || skip "unshare (util-linux) is not installed"
command -v git >/dev/null || skip "git is not installed"
mkdir -p "$work"

make_base() {
  rm -rf --one-file-system "$base" "$base.partial"
  if [[ -x "$package_test_base/usr/bin/apt-get" ]]; then
    echo "check-fresh-setup: taking the package test's clean root ($package_test_base)"
    cp -a "$package_test_base" "$base.partial"
  else
    local debootstrap_log="$work/debootstrap.log"
    echo "check-fresh-setup: making a clean Debian 12 root (once; log in $debootstrap_log)"
    if ! debootstrap --variant=minbase bookworm "$base.partial" >"$debootstrap_log" 2>&1; then
      rm -rf --one-file-system "$base.partial"
      if grep -qE "Failed getting release file|Couldn't download|Temporary failure resolving|Could not resolve" \
        "$debootstrap_log"; then
        skip "the Debian archive cannot be reached (see $debootstrap_log)"
      fi
      fail "debootstrap failed, see $debootstrap_log"
    fi
  fi
  mv "$base.partial" "$base"
}
[[ -x "$base/usr/bin/apt-get" ]] || make_base

echo "check-fresh-setup: copying the clean root and the working tree into it"
rm -rf --one-file-system "$root"
cp -a "$base" "$root"
mkdir -p "$root/src/korvane"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
  [[ -e "$file" ]] && printf '%s\0' "$file"
done | tar --null -T - -cf - | tar -xf - -C "$root/src/korvane"

# The mounts live in a mount namespace of their own, so they vanish with it on
# every way out and the copy can be removed safely afterwards.
echo "check-fresh-setup: running the README's two commands in it (log in $log)"
status=0
unshare --mount --propagation private bash -euo pipefail -s "$root" >"$log" 2>&1 <<'IN_NAMESPACE' || status=$?
root=$1
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    bash -c 'cd /src/korvane && "$@"' bash "$@"
}
echo "== bash tools/run.sh"
in_root bash tools/run.sh
echo "== bash tools/run-tests.sh"
in_root bash tools/run-tests.sh
IN_NAMESPACE

if ((status != 0)); then
  tail -n 40 "$log" >&2
  fail "a command stopped with status $status (the root is kept in $root; the whole log is $log)"
fi
rm -rf --one-file-system "$root"
echo "check-fresh-setup: both commands ran through in a clean Debian 12 root"
