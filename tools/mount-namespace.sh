# Sourced by the scripts that mount in a mount namespace of their own (unshare -m --propagation
# private), so that nothing they mount reaches the machine's mounts. private_namespace_refusal
# prints why such a namespace cannot be had here and returns 1; it prints nothing and returns 0
# when it can. Usage: private_namespace_refusal [MOUNTINFO] (a stand-in for
# /proc/self/mountinfo, for its test).
private_namespace_refusal() {
  local mountinfo=${1:-/proc/self/mountinfo}
  if [ "$(id -u)" -ne 0 ]; then
    echo "a mount namespace needs root"
  elif ! command -v unshare >/dev/null; then
    echo "a mount namespace needs unshare (Debian package util-linux)"
  elif unshare -m --propagation private true 2>/dev/null; then
    return 0
  elif ! unshare -m --propagation unchanged true 2>/dev/null; then
    echo "this machine gives no mount namespace (unshare -m failed)"
  elif ! awk '$5 == "/" { found = 1 } END { exit !found }' "$mountinfo" 2>/dev/null; then
    # A chroot: its / is a folder of the machine's / mount, whose sharing a namespace keeps.
    echo "/ is no mount point here (a chroot, say), so a mount namespace cannot make it private" \
      "and its mounts could reach the machine's (unshare -m --propagation private failed)"
  else
    echo "a mount namespace cannot make / private here (unshare -m --propagation private failed)"
  fi
  return 1
}
