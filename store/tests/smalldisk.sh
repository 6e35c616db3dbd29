#!/usr/bin/env bash
# A small file system (a tmpfs of 320 KB) mounted at BUILD_DIR/smalldisk, for the disk-full
# tests, which reach it through Wine's Z: drive (no drive letter of its own: other tests
# list the drives and must not see it come and go): smalldisk.sh setup|cleanup BUILD_DIR.
# Beside it a read-only view, BUILD_DIR/readonlydisk, of the folder
# BUILD_DIR/readonlysrc: the tests write a file through the folder and save it through
# the view.
set -u
mode=$1
build=$2
mnt=$build/smalldisk
ro=$build/readonlydisk
src=$build/readonlysrc
case $mode in
  setup)
    mkdir -p "$mnt" "$ro" "$src"
    if ! mountpoint -q "$mnt" && ! mount -t tmpfs -o size=320k,mode=0777 ovsmalldisk "$mnt"; then
      echo "smalldisk: cannot mount a tmpfs (this needs root)"
      exit 1
    fi
    rm -rf "${mnt:?}"/* "${src:?}"/*
    if ! mountpoint -q "$ro" && ! { mount --bind "$src" "$ro" && mount -o remount,bind,ro "$ro"; }; then
      echo "smalldisk: cannot mount the read-only view"
      exit 1
    fi
    echo "smalldisk: $(df -k "$mnt" | tail -1)"
    ;;
  cleanup)
    if mountpoint -q "$ro"; then umount "$ro"; fi
    if mountpoint -q "$mnt"; then umount "$mnt"; fi
    rmdir "$mnt" "$ro" 2>/dev/null
    rm -rf "${src:?}"
    exit 0
    ;;
  *)
    echo "usage: smalldisk.sh setup|cleanup BUILD_DIR" >&2
    exit 2
    ;;
esac
