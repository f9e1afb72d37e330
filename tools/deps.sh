#!/usr/bin/env bash
# Installs the Debian packages that are missing: what building and running the program need;
# with --test also the test and benchmark libraries; with --fuzz only clang and its fuzzer runtime.
set -euo pipefail
case "${1:-}" in
  --fuzz) pkgs=(clang cmake libclang-rt-14-dev) ;;
  --test) pkgs=(build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-extra libqt6svg6 libgtest-dev libbenchmark-dev) ;;
  *) pkgs=(build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-extra libqt6svg6) ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
