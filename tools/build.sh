#!/usr/bin/env bash
# Installs what is missing and builds into build/: the program and its tools; with --test every
# target, the tests and benchmarks too. One build/ serves both.
# Refuses to build into a build/ (or a folder) its user cannot write, saying how to mend it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh "$@"
here=$(pwd)
if [ -e build ]; then
  # An install as root leaves its list of installed files behind; the next install replaces it.
  locked=$(find build ! -writable ! -path build/install_manifest.txt -print -quit 2>/dev/null || true)
  if [ -n "$locked" ]; then
    owner=$(stat -c %U "$locked")
    echo "build.sh: cannot build: $here/$locked belongs to $owner and $(id -un) cannot write it" >&2
    echo "(an earlier build or install as $owner left it)." >&2
    # The steps in the order they are done: remove it as its owner, then build again as yourself.
    if [ "$owner" != root ]; then
      echo "First remove build/ as $owner:" >&2
      echo "    rm -rf '$here/build'" >&2
      echo "then run this again as $(id -un)." >&2
    elif command -v sudo >/dev/null 2>&1; then
      echo "First remove build/:" >&2
      echo "    sudo rm -rf '$here/build'" >&2
      echo "then run this again." >&2
    else
      echo "First remove build/ as root (for example in a root shell opened with 'su -'):" >&2
      echo "    rm -rf '$here/build'" >&2
      echo "then leave the root shell and run this again as yourself." >&2
    fi
    exit 1
  fi
elif [ ! -w . ]; then
  echo "build.sh: cannot build: $(id -un) cannot write $here, where build/ goes." >&2
  echo "Clone VELK into a folder of your own (for example under your home) and run this there." >&2
  exit 1
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "${1:-}" = --test ]; then
  cmake --build build -j "$(nproc)"
else
  cmake --build build -j "$(nproc)" --target velk_program
fi
