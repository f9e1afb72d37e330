# Sourced by run.sh and test.sh. Run through sudo, they need root for the packages only: those
# are installed as root, then the script starts again as the user who called sudo, so that
# build/ belongs to that user. Usage: as_user DEPS_OPTION SCRIPT [ARGS...]
as_user() {
  local deps_option=$1
  shift
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    bash tools/deps.sh $deps_option
    echo "Packages done; building as $SUDO_USER, who called sudo."
    exec sudo -H -u "$SUDO_USER" -- bash "$@"
  fi
}
