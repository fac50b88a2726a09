#!/usr/bin/env bash
# Unpacks Debian's pure-ftpd into build/third/pure-ftpd for the real-server tests.
# The package conflicts with vsftpd, so it is never installed: only its files are used.
# Idempotent: does nothing when the unpacked binaries are already there.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
dest="${QF_PUREFTPD_DIR:-$repo/build/third/pure-ftpd}"

if [ -x "$dest/usr/sbin/pure-ftpd" ] && [ -x "$dest/usr/bin/pure-pw" ]; then
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# apt drops to its sandbox user for downloads; let it write here.
chmod 755 "$work"
getent passwd _apt >/dev/null && [ "$(id -u)" -eq 0 ] && chown _apt "$work"

fetch() { (cd "$work" && apt-get download -qq pure-ftpd 2>&1 | grep -v '^N: ' || true); }
fetch
deb="$(ls "$work"/pure-ftpd_*.deb 2>/dev/null | head -n1 || true)"
if [ -z "$deb" ]; then
  # Stale or empty package lists: refresh once and retry.
  "${sudo_cmd[@]}" apt-get update -qq
  fetch
  deb="$(ls "$work"/pure-ftpd_*.deb 2>/dev/null | head -n1 || true)"
fi
if [ -z "$deb" ]; then
  echo "pure-ftpd.sh: could not download the pure-ftpd package" >&2
  exit 1
fi

# Unpack beside the final place, then move in one step so a half-unpacked tree never looks complete.
mkdir -p "$(dirname "$dest")"
staging="$(mktemp -d "$(dirname "$dest")/.pure-ftpd.XXXXXX")"
dpkg-deb -x "$deb" "$staging"
rm -rf "$dest"
mv "$staging" "$dest"
chmod 755 "$dest"
echo "pure-ftpd unpacked into $dest"
