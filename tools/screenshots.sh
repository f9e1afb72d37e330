#!/usr/bin/env bash
# Makes the README's screenshots from the real program: starts build/bin/velk on a virtual
# display (Xvfb) with a fresh home /home/researcher on a clean system (below), walks the example project
# through first start, the main screen, Enter Data, Create Master(s), Examine Means and New Project
# with xdotool, and grabs each screen with ImageMagick's import into docs/screens/. Redo it when a
# screen changes.
# Usage: bash tools/screenshots.sh   (installs xvfb, xdotool and imagemagick when missing)
#   VELK=PROGRAM runs another copy (an installed one, say); SCREENS=DIR puts the pictures elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${SCREENS:-$root/docs/screens}
velk=${VELK:-$root/build/bin/velk}

missing=()
for tool in Xvfb:xvfb xdotool:xdotool import:imagemagick; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool##*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
[ -x "$velk" ] || [ -n "${VELK:-}" ] || bash tools/build.sh
mkdir -p "$out"

# The pictures show what a new user sees on a fresh Debian, whatever this machine holds: the
# program runs in a system of the usual folders (this machine's /usr, /etc and /var), with one
# home, /home/researcher, fresh and alone under /home; a fixed name keeps the pictures the same
# from run to run. That system is a memory file system in a mount namespace of this run's own
# (made as root, with sudo when not root), gone with the run; nothing of the machine changes.
# The pictures belong to whoever started the run.
case "${VELK_SCREENS_STAGE:-}" in
  "")
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    exec $SUDO env VELK_SCREENS_STAGE=namespace VELK_SCREENS_OWNER="$(id -u):$(id -g)" SCREENS="$out" \
      VELK="$velk" bash "$root/tools/screenshots.sh" "$@"
    ;;
  namespace)
    source tools/mount-namespace.sh
    if ! why=$(private_namespace_refusal); then
      echo "screenshots.sh: cannot lay out the clean system: $why" >&2
      exit 1
    fi
    exec env VELK_SCREENS_STAGE=system unshare -m --propagation private bash "$root/tools/screenshots.sh" "$@"
    ;;
  system)
    source tools/sbin-path.sh
    source tools/clean-system.sh
    sys=$(mktemp -d)
    # Its mounts go with the namespace; the folder they hide is on the machine's /tmp.
    trap 'umount -Rl "$sys" && rmdir "$sys"' EXIT
    clean_system "$sys"
    install -d -o "${VELK_SCREENS_OWNER%:*}" -g "${VELK_SCREENS_OWNER#*:}" "$sys/home/researcher"
    # The program with the files it reads beside it (a build) or in ../share (an install).
    from=$(dirname "$velk")
    mkdir -p "$sys/opt/velk/bin" "$sys/tmp/screens"
    cp "$velk" "$sys/opt/velk/bin/velk"
    for f in "Sample Data" VELK2.hlp; do [ ! -e "$from/$f" ] || cp -r "$from/$f" "$sys/opt/velk/bin/"; done
    if [ -d "$from/../share/velk-program" ]; then
      mkdir -p "$sys/opt/velk/share" && cp -r "$from/../share/velk-program" "$sys/opt/velk/share/"
    fi
    cp "$root/tools/screenshots.sh" "$sys/tmp/screenshots.sh"
    chroot "$sys" env -u XDG_RUNTIME_DIR VELK_SCREENS_STAGE=pictures SCREENS=/tmp/screens \
      VELK=/opt/velk/bin/velk HOME=/root bash /tmp/screenshots.sh
    install -o "${VELK_SCREENS_OWNER%:*}" -g "${VELK_SCREENS_OWNER#*:}" -m 644 "$sys"/tmp/screens/*.png "$out/"
    ls -l "$out"
    exit 0
    ;;
esac
home=/home/researcher
tmp=$(mktemp -d)
xvfb_pid="" velk_pid=""
cleanup() {
  [ -n "$velk_pid" ] && kill "$velk_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"

# The program as a newcomer meets it: nothing registered, no user data yet.
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  "$velk" >"$tmp/velk.log" 2>&1 &
velk_pid=$!

step() { echo "screenshots: $*"; }
window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
main() { window '^VELK$'; }
# click X Y: a click at window coordinates of the main window (no window manager: it sits at 0,0).
click() { xdotool mousemove --window "$(main)" "$1" "$2" click 1; sleep "${3:-0.7}"; }
# The picture's buttons light up under the mouse; the click lands on the lit one.
button() {  # button K: the main picture's button K (0 Enter Data .. 5 Unfinished Data)
  local y=$(( (410 + $1 * 900 + 352) / 15 + 18 ))
  xdotool mousemove --window "$(main)" 370 $((y - 4)); sleep 0.3
  xdotool mousemove --window "$(main)" 382 "$y"; sleep 0.3
  xdotool click 1; sleep 1
}
typed() { xdotool type --delay 15 "$1"; sleep 0.2; }
enter() { xdotool key Return; sleep "${1:-0.5}"; }
shot() { import -window "$1" "$out/$2.png"; step "$2.png"; }

step "first start: the Param folder dialog"
dialog=$(window "^VELK 'Param' Location$")
shot "$dialog" first-start
xdotool mousemove --window "$dialog" 286 336 click 1; sleep 1  # OK
enter                                                          # "'Param' directory successfully created."

step "the example project"
click 80 406 1       # Open Existing Project
window '^Load Project$' >/dev/null
typed "Example.prm"; enter 1
shot "$(main)" main-screen

step "Enter Data"
button 0
click 337 189 0.3    # the subject identifier
typed "201"; enter
typed "1"; enter     # Experimenter: Qib
typed "2"; enter 1   # Interval: 1 Week
for item in 12 40 7 33 51 3 28; do typed "$item"; enter 0.2; done
shot "$(main)" enter-data
click 401 386        # Cancel: the subject is abandoned
xdotool key alt+y; sleep 0.7

step "Create Master(s)"
button 2
shot "$(main)" create-master
click 289 386 2      # Continue
enter                # "Master(s) Successfully Created!"

step "Examine Means"
button 3
window '^Select Master File$' >/dev/null
typed "Example Master.txt"; enter 1.5
click 277 378        # Calculate Means...
click 113 326 1.5    # Calculate: both variables
shot "$(main)" examine-means
click 389 378        # Cancel

step "New Project"
button 1
typed "Word lists, spring term"
shot "$(main)" new-project
click 405 370
