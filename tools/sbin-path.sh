# Sourced (POSIX sh) by the scripts that call root's system tools (runuser, useradd, chroot) and
# by the tests' launcher. A root shell opened with plain 'su' keeps the user's PATH, without the
# sbin folders those tools live in: as root, they are added at its end.
if [ "$(id -u)" -eq 0 ]; then
  for velk_sbin in /usr/local/sbin /usr/sbin /sbin; do
    case ":$PATH:" in *":$velk_sbin:"*) ;; *) PATH="$PATH:$velk_sbin" ;; esac
  done
  unset velk_sbin
  export PATH
fi
