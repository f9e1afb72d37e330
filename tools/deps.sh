#!/usr/bin/env bash
# Installs the Debian packages that are missing: what building and running the program need;
# with --test also the test and benchmark libraries, setfacl (acl) for the tests of folders
# shared by an ACL, and what bench/run_master_bench.sh needs; with --bench only that (python3
# makes its projects, /usr/bin/time measures memory); with --fuzz only clang and its fuzzer
# runtime.
# Installing needs root: run as root, or with sudo at hand. Without either, or when sudo is
# refused, it names what is missing and the command that installs it as root, and exits 1.
set -euo pipefail
program=(build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-extra libqt6svg6)
case "${1:-}" in
  --fuzz) pkgs=(clang cmake libclang-rt-14-dev) ;;
  --test) pkgs=("${program[@]}" libgtest-dev libbenchmark-dev python3 time acl) ;;
  --bench) pkgs=(python3 time) ;;
  *) pkgs=("${program[@]}") ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get update && apt-get install -y ${missing[*]}"
give_up() {
  {
    echo "deps.sh: $1"
    echo "These Debian packages are missing: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
      echo "Install them, then run this again:"
      echo "    $install_line"
    else
      # Only the packages need root: the build stays with this user, so that build/ is theirs.
      echo "Install them as root (for example in a root shell opened with 'su -'):"
      echo "    $install_line"
      echo "then leave the root shell and run this again as yourself."
    fi
  } >&2
  exit 1
}

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif ! command -v sudo >/dev/null 2>&1; then
  give_up "installing packages needs root, and sudo is not installed."
elif ! sudo -v; then
  give_up "sudo refused to install packages for you."
else
  SUDO=(sudo)
fi
"${SUDO[@]}" apt-get update -q || give_up "apt-get update failed."
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" ||
  give_up "apt-get install failed."
