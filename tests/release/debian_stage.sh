#!/usr/bin/env bash
# The tests again on another Debian release, in a chroot of that release: a minbase system
# made by debootstrap from this machine's mirror, kept in the build folder BUILD for the next
# run (its downloads in BUILD/debootstrap, as the package tests keep theirs, the prepared tree
# in BUILD/release-CODENAME), the source copied in, then inside as root:
# scripts/install-deps.sh test, a build that installs into /usr, and ctest with LABELS, or
# (--run) COMMAND in the source folder there in place of ctest (the benchmarks of that release).
#   debian_stage.sh CODENAME BUILD LABELS
#   debian_stage.sh CODENAME BUILD --run COMMAND [ARG...]
# Needs root (through sudo when not root). Safe to run again: a kept tree is brought up to
# date and its build goes on from where it was.
set -euo pipefail
codename=$1
build=$2
labels=$3
run=()
[[ $labels == --run ]] && run=("${@:4}")
source_tree=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/minimal_debian.sh"

if [[ $(id -u) != 0 ]]; then
  exec sudo --preserve-env=CI,PICTAVAN_DEBIAN_MIRROR bash "$0" "$@"
fi

mkdir -p "$build/debootstrap" "$build/release-$codename"
build=$(cd "$build" && pwd)
folder=$build/release-$codename
root=$folder/root
log_folder=$folder
step() { echo "$(date +%T) [$codename] $*"; }

mounts=(proc sys dev/pts dev/ptmx dev/shm)
unmount_all() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    if mountpoint -q "$root/${mounts[i]}"; then umount "$root/${mounts[i]}" || umount -l "$root/${mounts[i]}"; fi
  done
}
trap unmount_all EXIT

# 1. The base system: from the kept tree, else from the kept downloads, else the mirror.
if [[ ! -x $root/usr/bin/apt-get ]]; then
  unmount_all
  rm -rf "$root"
  step "making the base system"
  minimal_debian "$codename" "$root" "$build/debootstrap"
  # Packages installed there start no services.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

# 2. What the rigs need of a running system: processes, devices, terminals, shared memory.
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
[[ -e $root/dev/ptmx ]] || touch "$root/dev/ptmx"
mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"

# 3. The source as it is in this checkout, readable by every user of the chroot (the rigs
# run some programs as other users). Files deleted here stay there: they are never built.
step "copying the source"
mkdir -p "$root/work/src"
chmod 755 "$root/work" "$root/work/src"
source_files() {  # the checkout's files (those git keeps or would), else all but the builds
  if git -C "$source_tree" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_tree" ls-files -z --cached --others --exclude-standard |
      (cd "$source_tree" && xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh)
  else
    (cd "$source_tree" && find . -path './build*' -prune -o -path ./.git -prune -o \( -type f -o -type l \) -print0)
  fi
}
source_files | (cd "$source_tree" && tar --null -T - -cf -) | tar -xf - -C "$root/work/src" --no-same-owner
find "$root/work/src" -path "$root/work/src/build" -prune -o -exec chmod a+rX {} +
# The package tests make minimal systems too: hand them the downloads kept here.
mkdir -p "$root/work/src/build/debootstrap"
for kept in "$build"/debootstrap/*-minbase.tgz; do
  [[ -s $kept ]] && cp -u "$kept" "$root/work/src/build/debootstrap/"
done

in_root() { in_chroot "$root" "$@"; }

# 4. Inside: the packages, the build, the tests.
step "installing the packages (scripts/install-deps.sh test)"
run_logged install-deps in_root bash /work/src/scripts/install-deps.sh test
jobs=$(nproc)
step "building"
run_logged configure in_root cmake -S /work/src -B /work/src/build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr
run_logged build in_root cmake --build /work/src/build -j"$jobs"
if ((${#run[@]})); then
  step "running: ${run[*]}"
  in_root sh -c 'cd /work/src && exec "$@"' sh "${run[@]}"
  exit
fi
step "testing: ctest -L '$labels'"
in_root sh -c "cd /work/src/build && ctest --output-on-failure -j$jobs -L '$labels'"
