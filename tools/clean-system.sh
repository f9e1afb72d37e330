# Sourced by screenshots.sh and the ordinary-user test. clean_system DIR lays out at DIR, on a
# memory file system, a system of this machine's own programs and settings (/usr, /etc, /var,
# and /dev, /proc, /sys) with nothing else in it: no homes, no other top folders, every folder
# open to everyone as on a fresh Debian. For chroot. Call it as root inside a mount namespace of
# your own (unshare -m --propagation private): its mounts go with the namespace, and nothing of
# the machine changes.
clean_system() {
  local sys=$1 d
  mount -t tmpfs -o mode=755 velk-system "$sys"
  for d in boot dev etc home media mnt opt proc root run srv sys tmp usr var; do mkdir "$sys/$d"; done
  chmod 1777 "$sys/tmp"
  chmod 700 "$sys/root"
  for d in bin lib lib32 lib64 sbin; do
    if [ -L "/$d" ]; then
      ln -s "$(readlink "/$d")" "$sys/$d"
    elif [ -d "/$d" ]; then
      mkdir "$sys/$d"
      mount --bind "/$d" "$sys/$d"
    fi
  done
  for d in usr etc var; do mount --bind "/$d" "$sys/$d"; done
  for d in dev proc sys; do mount --rbind "/$d" "$sys/$d"; done
}
