#!/usr/bin/env bash
# A small file system (a tmpfs of 192 KB) mounted at BUILD_DIR/smalldisk, for the disk-full
# tests, which reach it through Wine's Z: drive (no drive letter of its own: other tests
# list the drives and must not see it come and go): smalldisk.sh setup|cleanup BUILD_DIR.
set -u
mode=$1
build=$2
mnt=$build/smalldisk
case $mode in
  setup)
    mkdir -p "$mnt"
    if ! mountpoint -q "$mnt" && ! mount -t tmpfs -o size=192k,mode=0777 ovsmalldisk "$mnt"; then
      echo "smalldisk: cannot mount a tmpfs (this needs root)"
      exit 1
    fi
    rm -rf "${mnt:?}"/*
    echo "smalldisk: $(df -k "$mnt" | tail -1)"
    ;;
  cleanup)
    if mountpoint -q "$mnt"; then umount "$mnt"; fi
    rmdir "$mnt" 2>/dev/null
    exit 0
    ;;
  *)
    echo "usage: smalldisk.sh setup|cleanup BUILD_DIR" >&2
    exit 2
    ;;
esac
