# Sourced by run.sh and test.sh. Run as root (through sudo, or in a root shell opened with
# 'sudo -i', 'sudo su', 'su -' or plain 'su') in a clone that belongs to an ordinary user, they
# need root for the packages only: those are installed as root, then the script starts again as
# the clone's owner, so that build/ stays theirs. A clone of root's own is built as root.
# Usage: as_user DEPS_OPTION SCRIPT [ARGS...]
as_user() {
  local deps_option=$1 owner
  shift
  [ "$(id -u)" -eq 0 ] || return 0
  owner=$(stat -c %U .)
  # UNKNOWN: an owner without an account, who cannot be switched to.
  if [ "$owner" = root ] || [ "$owner" = UNKNOWN ]; then return 0; fi
  source tools/sbin-path.sh
  bash tools/deps.sh $deps_option
  echo "Packages done; building as $owner, to whom this clone belongs."
  exec runuser -u "$owner" -- bash "$@"
}
