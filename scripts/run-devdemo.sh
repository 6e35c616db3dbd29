#!/usr/bin/env bash
# Runs the developer environment sample on the form demo under Wine:
#   ovrun formdemo.obo devtools.obo -app DevTools [FormName]
# in a scratch folder of the build tree (build-*/devdemo/), on a copy of formdemo.obo, so
# that "Save" never touches samples/. Arguments after the script go to the application
# (a form name other than Form1).
# With the user's own display (OV_KEEP_DISPLAY=1 and DISPLAY set) the person edits the
# form (README: "Developer environment sample") and presses "Quit"; the saved copy is
# printed afterwards. Otherwise, on the session's private Xvfb, a screenshot of the
# display is kept (build-*/devdemo/devtools.png) and "Quit" is pressed for the person.
# It builds the product and the demo's helper first (the target ov_demo; nothing to do
# when they are up to date), not the tests.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
bash "$here/build.sh" ov_demo
bash "$here/setup-prefix.sh"
keep=0
if [ "${OV_KEEP_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then keep=1; fi
if [ $keep = 0 ]; then
  source "$here/session.sh"
  ov_session_start
fi
demo=$OV_BUILD_DIR/devdemo
rm -rf "$demo"
mkdir -p "$demo"
cp "$OV_ROOT/samples/formdemo.obo" "$OV_ROOT/samples/devtools.obo" "$demo/"
cd "$demo"
set +e
if [ $keep = 1 ]; then
  echo "Edit the form, press Save, then Quit."
  "$OV_WINE" "$OV_BUILD_DIR/bin/ovrun.exe" formdemo.obo devtools.obo -app DevTools "$@"
  code=$?
else
  drive() { "$OV_WINE" "$OV_BUILD_DIR/bin/ovformdrive.exe" "$@"; }
  "$OV_WINE" "$OV_BUILD_DIR/bin/ovrun.exe" formdemo.obo devtools.obo -app DevTools "$@" &
  pid=$!
  # The environment is up when its own form shows; its editors open before it.
  for _ in $(seq 600); do
    xwininfo -root -tree 2>/dev/null | grep -q '"DevTools"' && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 2
  /usr/bin/import -window root devtools.png && echo "screenshot: $demo/devtools.png"
  drive click "DevTools" "Quit"
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the environment did not end: stopping it"
    "$WINESERVER" -k
  fi
  wait "$pid"
  code=$?
fi
set -e
echo "--- exit code: $code"
echo "--- formdemo.obo as the environment left it ($demo/formdemo.obo)"
tr -d '\r' <formdemo.obo
