#!/usr/bin/env bash
# The sshd of the ssh load test: OpenSSH's server from Debian's package, unpacked into DIR and
# never installed, so the machine's /etc/ssh and services stay as they are. The libraries it
# links to are installed from Debian as the ordinary packages they are. Does nothing when DIR
# already has it. Usage: provide_sshd.sh DIR
set -euo pipefail
dest=$1
[ -x "$dest/usr/sbin/sshd" ] && exit 0

export DEBIAN_FRONTEND=noninteractive
download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
chmod 755 "$download"  # apt's download user writes here
if ! (cd "$download" && apt-get download openssh-server >/dev/null 2>&1); then
  apt-get update >/dev/null
  (cd "$download" && apt-get download openssh-server >/dev/null)
fi
deb=$(echo "$download"/openssh-server_*.deb)

# The library packages among its dependencies ("libssl3 (>= 3.0.0), libsystemd0 | libelogind0").
libraries=()
for package in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g' | grep '^lib'); do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || libraries+=("$package")
done
[ ${#libraries[@]} -eq 0 ] || apt-get install -y --no-install-recommends "${libraries[@]}" >/dev/null

mkdir -p "$dest"
dpkg-deb -x "$deb" "$dest"
if ldd "$dest/usr/sbin/sshd" | grep -q "not found"; then
  echo "provide_sshd.sh: sshd still lacks: $(ldd "$dest/usr/sbin/sshd" | grep "not found")" >&2
  exit 1
fi
