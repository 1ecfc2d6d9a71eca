#!/bin/bash
# Installs the Debian packages the build and the tests need, as root or through sudo.
set -euo pipefail
list="$(dirname "$0")/packages.txt"
packages=$(grep -v '^#' "$list" | tr '\n' ' ')
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
