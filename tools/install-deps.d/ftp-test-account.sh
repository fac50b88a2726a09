#!/usr/bin/env bash
# The account that vsftpd and pure-ftpd run test sessions as when the tests run as root.
# It has no password and no shell: test logins are virtual users checked against a
# per-run password file, and are mapped onto this account.
# Idempotent: does nothing when the account and its empty home already exist.
set -euo pipefail

name=quenfall-ftptest
home=/var/lib/quenfall-ftptest

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

if ! getent passwd "$name" >/dev/null; then
  "${sudo_cmd[@]}" useradd --system --user-group --no-create-home --home-dir "$home" \
    --shell /usr/sbin/nologin --comment 'Quenfall FTP test sessions' "$name"
  "${sudo_cmd[@]}" passwd --lock "$name" >/dev/null
fi
# vsftpd changes into the mapped account's home before its own root: keep it empty and root's.
if [ ! -d "$home" ]; then
  "${sudo_cmd[@]}" install -d -o root -g root -m 755 "$home"
fi
exit 0
