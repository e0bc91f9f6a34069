#!/usr/bin/env bash
# Follows the README on a fresh Debian 12: a minimal bookworm root made with
# debootstrap, plus the two packages the README asks for first (git, make)
# and the two an installed Debian has besides (ca-certificates, sudo), a
# clone of this repository's HEAD, and `make test` run there as a newcomer
# would. Prints how long each step took.
#
#   tools/fresh-machine-test.sh [COMMAND...]     (default: make test)
#
# The bare root is made once and kept in $KESTROVA_FRESH_CACHE (default
# ~/.cache/kestrova-fresh); each run copies it afresh, so what install-deps.sh
# and npm install is installed every time (apt's downloaded .deb files are
# kept beside it, so only the downloads are saved). The root of the last run
# stays in $KESTROVA_FRESH_CACHE/run for a look, until the next run. The Debian mirror is the one apt is configured with here, else
# deb.debian.org; KESTROVA_FRESH_MIRROR overrides it. Needs root (chroot,
# mounts); it re-runs itself through sudo otherwise. Not run by CI: it takes
# a quarter of an hour and downloads about a gigabyte the first time.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then exec sudo --preserve-env=KESTROVA_FRESH_CACHE,KESTROVA_FRESH_MIRROR "$0" "$@"; fi

repo="$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)"
cache=${KESTROVA_FRESH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrova-fresh}
base="$cache/bookworm-base"
root="$cache/run"
command=("$@")
[ ${#command[@]} -gt 0 ] || command=(make test)

site_of() { apt-get indextargets --format '$(SITE) $(RELEASE)' 2>/dev/null | awk -v r="$1" '$2 == r { print $1; exit }'; }
mirror=${KESTROVA_FRESH_MIRROR:-$(site_of bookworm)}
mirror=${mirror:-http://deb.debian.org/debian}
security=$(site_of bookworm-security)
security=${security:-${mirror%/debian}/debian-security}

steps=()
step_started=0
begin() { step_started=$(date +%s); echo "== $1"; steps+=("$1"); }
end() { steps[-1]="$(printf '%5d s  %s' $(($(date +%s) - step_started)) "${steps[-1]}")"; }
report() {
  echo "== time per step:"
  printf '%s\n' "${steps[@]}"
  if [ -s "$cache/command.log" ]; then phases; fi
}

# Each line of the command's output, after the seconds since it started.
stamp() {
  local start=$SECONDS line
  while IFS= read -r line; do printf '%5d %s\n' $((SECONDS - start)) "$line"; done
}
# The parts of `make test`, found by the first line each prints.
phases() {
  local marks=("Installing: |Debian's packages (install-deps.sh)" "\[1/|the build"
    "Installing the server's packages|the server's packages (npm ci)" "Test project|the C++ tests (ctest)"
    "# pass: |the server's tests (npm test)" "fuzzing |the fuzzers (make fuzz)")
  local at=() names=() mark t i last
  for mark in "${marks[@]}"; do
    t=$(grep -m1 -E "^ *[0-9]+ (${mark%%|*})" "$cache/command.log" | awk '{ print $1 }') || true
    [ -n "$t" ] && at+=("$t") && names+=("${mark#*|}")
  done
  last=$(tail -1 "$cache/command.log" | awk '{ print $1 }')
  echo "== of which:"
  for ((i = 0; i < ${#at[@]}; i++)); do
    local next=${at[i + 1]:-$last}
    printf '%5d s  %s\n' $((next - at[i])) "${names[i]}"
  done
}

# Mount points inside the root, unmounted in reverse order before the root is
# copied over or removed: never delete through a mounted /dev or /proc.
mounts=()
unmount_all() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  mounts=()
}
still_mounted() { findmnt -rn -o TARGET | grep -q "^$1/"; }
on_exit() {
  local status=$?
  unmount_all
  report
  exit $status
}
trap on_exit EXIT

command -v debootstrap >/dev/null || apt-get install -y -qq --no-install-recommends debootstrap
mkdir -p "$cache/apt-archives/partial"

if [ ! -e "$base/.kestrova-ready" ]; then
  begin "debootstrap bookworm (minbase) from $mirror"
  still_mounted "$base" && { echo "$base has something mounted in it; unmount it first" >&2; exit 1; }
  rm -rf "$base"
  debootstrap --variant=minbase --cache-dir="$cache/apt-archives" bookworm "$base" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -20 "$cache/debootstrap.log" >&2; exit 1; }
  # The sources a Debian 12 installation has: the release, its updates and security.
  cat >"$base/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
  end
  begin "apt-get install git make (what the README asks for first)"
  cp /etc/resolv.conf "$base/etc/resolv.conf"
  mount --bind /proc "$base/proc" && mounts+=("$base/proc")
  mount --bind "$cache/apt-archives" "$base/var/cache/apt/archives" && mounts+=("$base/var/cache/apt/archives")
  chroot "$base" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends git make ca-certificates sudo >/dev/null'
  unmount_all
  touch "$base/.kestrova-ready"
  end
fi

rm -f "$cache/command.log"
begin "fresh copy of the bare root"
still_mounted "$root" && { echo "$root has something mounted in it; unmount it first" >&2; exit 1; }
rm -rf "$root"
cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The certificate authorities this machine trusts beyond Debian's own (a
# proxy's, say), so the root reaches the same networks.
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  chroot "$root" update-ca-certificates >/dev/null
fi
end

begin "git clone of HEAD ($(git -C "$repo" rev-parse --short HEAD))"
# Cloned by the root's own git, from a read-only view of this repository's objects.
mkdir -p "$root/mnt/origin"
bundle="$root/mnt/origin/kestrova.bundle"
git -C "$repo" bundle create "$bundle" HEAD 2>/dev/null
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  git clone -q /mnt/origin/kestrova.bundle /root/kestrova
rm -rf "$root/mnt/origin"
end

begin "${command[*]} (in the root, from /root/kestrova)"
mount -t proc proc "$root/proc" && mounts+=("$root/proc")
mount -t sysfs sys "$root/sys" && mounts+=("$root/sys")
mount --bind /dev "$root/dev" && mounts+=("$root/dev")
mount --bind /dev/pts "$root/dev/pts" && mounts+=("$root/dev/pts")
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" && mounts+=("$root/dev/shm")
mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives" && mounts+=("$root/var/cache/apt/archives")
status=0
chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
  bash -c 'cd /root/kestrova && "$@"' bash "${command[@]}" 2>&1 | stamp | tee "$cache/command.log" || status=$?
end
[ $status -eq 0 ] && echo "== passed: ${command[*]}" || echo "== FAILED ($status): ${command[*]}"
exit $status
