#!/usr/bin/env bash
# Installs the Debian packages the telephone's build and tests need, when any
# is missing. As root it runs apt-get; otherwise it prints the command to run.
set -euo pipefail

# One list per topic under tools/deps/, a Debian package per line ("#" starts a comment).
packages=()
for list in "$(dirname "$0")"/deps/*.txt; do
  while read -r line; do
    line=${line%%#*}
    for p in $line; do packages+=("$p"); done
  done <"$list"
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=900 update -qq
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
  # The tests start their own TFTP server on loopback; the packaged one stays off.
  if command -v systemctl >/dev/null 2>&1; then systemctl disable --now tftpd-hpa >/dev/null 2>&1 || true; fi
  service tftpd-hpa stop >/dev/null 2>&1 || true
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
