# Sourced by the test scripts that start programs they put in a temporary folder (stand-ins on
# PATH, an install, a build): a hardened system's /tmp is often mounted noexec, and nothing
# there can be started. temp_exec_refusal prints why a program in the temporary folder cannot
# be started and returns 1; it prints nothing and returns 0 when one can.
temp_exec_refusal() {
  local dir options
  dir=$(mktemp -d) || { echo "no folder can be made in the temporary folder"; return 1; }
  printf '#!/bin/sh\nexit 0\n' >"$dir/probe" && chmod +x "$dir/probe"
  if "$dir/probe" 2>/dev/null; then
    rm -rf "$dir"
    return 0
  fi
  options=$(findmnt -n -o OPTIONS -T "$dir" 2>/dev/null || true)
  rm -rf "$dir"
  case ",$options," in
    *,noexec,*) echo "the temporary folder is mounted noexec" ;;
    *) echo "no program in the temporary folder can be started" ;;
  esac
  return 1
}
