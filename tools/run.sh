#!/usr/bin/env bash
# Builds and starts the program. Without a display it builds, says so and how to start the
# program in a desktop session, and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/as-user.sh
as_user "" tools/run.sh "$@"
bash tools/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo
  echo "The build succeeded: $(pwd)/build/bin/velk"
  echo "There is no graphical display here, so VELK was not started. To start it, open a terminal"
  echo "in a desktop session and run, in $(pwd):"
  echo "    ./build/bin/velk"
  echo "The command-line tools run here: ./build/bin/velk-master --help, ./build/bin/velk-means --help"
  exit 0
fi
exec ./build/bin/velk
