#!/usr/bin/env bash
# Proves that the README's two commands work on a fresh, minimal Debian 12:
# debootstraps bookworm (minbase) into a folder, clones this repository's
# committed HEAD into it, and there, as root, runs `bash scripts/test.sh` and then
# `bash scripts/run.sh --startup-probe=...`, which must write "ready".
# A developer tool, run as root on a Debian machine; not part of CI. Uncommitted
# changes are not tested. Heavy: run it as `nice bash scripts/check_fresh_debian.sh`
# on a shared machine.
#
#   bash scripts/check_fresh_debian.sh [--reuse] [FOLDER]
#
# FOLDER (default /tmp/voma-fresh-debian) must be missing or empty, unless --reuse
# is given: then a system left there by an earlier check is used again, with what
# it has installed and cached (quicker, but no longer a fresh machine).
# VOMA_DEBIAN_MIRROR picks the mirror (default http://deb.debian.org/debian) and
# VOMA_PROBE_TIMEOUT the seconds run.sh may take to build and show its first
# frame (default 3600).
set -euo pipefail

reuse=0
if [[ ${1:-} == --reuse ]]; then
  reuse=1
  shift
fi
root=$(realpath -m "${1:-/tmp/voma-fresh-debian}")
mirror=${VOMA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
probe_timeout=${VOMA_PROBE_TIMEOUT:-3600}
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)

say() { echo "voma fresh check: $*" >&2; }
die() {
  say "$*"
  exit 1
}

((EUID == 0)) || die "run this as root (debootstrap, mount and chroot need it)"
[[ $root != / ]] || die "refusing to use / as the folder"

if [[ -e $root && -n $(ls -A "$root") ]]; then
  ((reuse)) || die "$root is not empty: remove it, pick another folder, or pass --reuse"
  [[ -f $root/etc/debian_version ]] || die "$root holds no Debian system to reuse"
fi

mounts=()
run_pid=
cleanup() {
  local status=$?
  if [[ -n $run_pid ]]; then
    kill -TERM -- "-$run_pid" 2>/dev/null || true
    wait "$run_pid" 2>/dev/null || true
  fi
  # Whatever the commands left running inside (a display, a key store, a bus).
  local proc
  for proc in /proc/[0-9]*; do
    if [[ $(readlink "$proc/root" 2>/dev/null) == "$root" ]]; then
      kill -KILL "${proc#/proc/}" 2>/dev/null || true
    fi
  done
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || status=1
  done
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mount_into() { # TYPE-OR---bind SOURCE TARGET
  mkdir -p "$3"
  if [[ $1 == --bind ]]; then mount --bind "$2" "$3"; else mount -t "$1" "$2" "$3"; fi
  mounts+=("$3")
}

if [[ ! -f $root/etc/debian_version ]]; then
  if ! command -v debootstrap >/dev/null; then
    say "installing debootstrap"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
  fi
  say "debootstrapping a minimal bookworm into $root"
  mkdir -p "$root"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    die "debootstrap failed; see $root.debootstrap.log"
  rm -f "$root.debootstrap.log"
fi

mount_into proc proc "$root/proc"
mount_into sysfs sysfs "$root/sys"
mount_into --bind /dev "$root/dev"
mount_into --bind /dev/pts "$root/dev/pts"
mount_into --bind /dev/shm "$root/dev/shm"

# What an installed system has and debootstrap leaves out: name resolution.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
[[ -s $root/etc/hosts ]] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
# Certificate authorities this machine adds to Debian's (a proxy that inspects
# HTTPS, say), so that npm inside reaches the registry as it does here.
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  [[ -x $root/usr/sbin/update-ca-certificates ]] && chroot "$root" update-ca-certificates >/dev/null 2>&1
fi

say "cloning $repo at ${commit:0:12} into $root/root/voma"
rm -rf "$root/root/voma"
git clone -q --no-hardlinks "$repo" "$root/root/voma"
git -C "$root/root/voma" checkout -q --detach "$commit"

inside() { # runs a command in the fresh system, as root with a login's clean environment
  chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c 'cd /root/voma && exec "$@"' bash "$@"
}

say "running bash scripts/test.sh"
start=$SECONDS
inside bash scripts/test.sh || die "scripts/test.sh failed after $((SECONDS - start)) s"
say "scripts/test.sh passed in $((SECONDS - start)) s"

say "running bash scripts/run.sh --startup-probe=/tmp/voma-probe.txt"
probe=$root/tmp/voma-probe.txt
rm -f "$probe"
start=$SECONDS
export root
export -f inside
setsid bash -c 'inside bash scripts/run.sh --startup-probe=/tmp/voma-probe.txt' &
run_pid=$!
while [[ ! -s $probe ]]; do
  kill -0 "$run_pid" 2>/dev/null || die "scripts/run.sh ended without writing the probe"
  ((SECONDS - start < probe_timeout)) || die "no probe after $probe_timeout s"
  sleep 2
done
sleep 1 # let the writer finish the line
answer=$(<"$probe")
[[ $answer == ready ]] || die "the probe says: $answer"
say "scripts/run.sh showed its first frame after $((SECONDS - start)) s (probe: ready)"
say "both commands work on a fresh Debian 12"
