#!/bin/bash
# Regenerates docs/classes.md with ovclassdoc.exe from the libraries of the build tree
# (build first: bash scripts/build.sh). With --check it compares instead, and fails when
# the file in the tree is out of date or the launcher's class table disagrees with the
# libraries. Without a display of its own it runs on a private Xvfb.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
check=0
[ "${1:-}" = --check ] && check=1
if [ -z "${DISPLAY:-}" ]; then
  source "$here/../scripts/session.sh"
  bash "$here/../scripts/setup-prefix.sh"
  ov_session_start
else
  source "$here/../scripts/wine-env.sh"
fi
tmp=$(mktemp -d)
status=0
(cd "$tmp" && "$OV_WINE" "$OV_BUILD_DIR/bin/ovclassdoc.exe" classes.md) || status=$?
if [ ! -s "$tmp/classes.md" ]; then
  echo "ovclassdoc wrote nothing (exit code $status)"
  status=1
elif [ "$check" = 1 ]; then
  if ! diff -u "$here/classes.md" "$tmp/classes.md"; then
    echo "docs/classes.md is out of date: run bash docs/generate.sh"
    status=1
  fi
else
  cp "$tmp/classes.md" "$here/classes.md"
  echo "wrote $here/classes.md"
fi
rm -rf "$tmp"
exit $status
