#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt that are missing. Quiet when everything
# is present (anything it says goes to stderr); uses sudo when not root. A check that found
# everything leaves a stamp in build/: until packages.txt or the installed packages (dpkg's
# status file) change, the next call ends at once.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
list="$root/packages.txt"
stamp="$root/build/.packages-checked"
dpkg_status=/var/lib/dpkg/status
[[ -f $stamp && $stamp -nt $list && $stamp -nt $dpkg_status ]] && exit 0
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$list")
# One query for all of them; a package dpkg has never heard of is simply not listed.
mapfile -t installed < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
  awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' || true)
missing=()
for pkg in "${wanted[@]}"; do
  found=0
  for have in "${installed[@]}"; do [[ $have == "$pkg" ]] && { found=1; break; }; done
  ((found)) || missing+=("$pkg")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  echo "Installing missing packages: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >&2
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
mkdir -p "$root/build"
touch "$stamp"
