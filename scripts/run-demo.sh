#!/usr/bin/env bash
# Installs what is missing and builds the product and the demo's helper (the target
# ov_demo: no tests, no benchmarks), then runs the demonstration applications with the
# launcher under Wine:
#   ovrun hello.obo -app Hello                  prints the file it wrote and its exit code;
#   ovrun formdemo.obo -app FormDemo            shows a form with a button;
#   ovrun recordbrowser.obo -app RecordBrowser  shows the rows of the table "contacts" of
#                                               the ODBC data source "OrvanelTest";
#   ovrun csvdemo.obo -app CsvDemo              edits people.csv through a delimited text source;
#   ovrun autodemo.obo -app AutoDemo            counts words in an automation object and
#                                               catches errors with Try and Catch.
# With the user's own display (OV_KEEP_DISPLAY=1 and DISPLAY set) the person clicks the
# buttons and closes the forms. Otherwise, on the session's private Xvfb, the helper
# ovformdrive.exe clicks (the form demo's button once, the record browser's "Next" twice),
# a screenshot of each form alone is kept (build-*/demo/formdemo.png and
# build-*/demo/recordbrowser.png) and the helper closes the form. Either way the exit code
# is printed with what it means. Nothing waits for a person without a display of the
# person's own.
# Both run in a folder of the build tree: hello.obo writes hello.txt where it runs (the
# launcher itself never writes a text object file back).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bash "$here/install-deps.sh"
bash "$here/build.sh" ov_demo
bash "$here/setup-prefix.sh"
source "$here/session.sh"
ov_session_start
demo=$OV_BUILD_DIR/demo
rm -rf "$demo"
mkdir -p "$demo"
cp "$OV_ROOT/samples/hello.obo" "$OV_ROOT/samples/formdemo.obo" "$OV_ROOT/samples/recordbrowser.obo" \
  "$OV_ROOT/samples/csvdemo.obo" "$OV_ROOT/samples/people.csv" "$OV_ROOT/samples/autodemo.obo" "$demo/"
cd "$demo"
set +e
"$OV_WINE" "$OV_BUILD_DIR/bin/ovrun.exe" hello.obo -app Hello
code=$?
set -e
echo "--- hello.txt"
if [ -f hello.txt ]; then tr -d '\r' <hello.txt; else echo "(not written)"; fi
explain_hello() {
  case $1 in
    120) echo "(hello.obo's ExitCode: 376, the sum of the first twelve Fibonacci numbers, modulo 256)" ;;
    1) echo "(hello.obo could not create hello.txt)" ;;
    *) echo "(the launcher failed: -1 is 255 here; a box said why)" ;;
  esac
}
echo "--- exit code: $code $(explain_hello "$code")"

echo "--- formdemo.obo"
drive() { "$OV_WINE" "$OV_BUILD_DIR/bin/ovformdrive.exe" "$@"; }
# Waits for the launcher $1 closed by the helper and ends with its exit code. Never left
# waiting: a launcher still there after 30 s (a box of its own) is stopped.
await_launcher() {
  for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then
    echo "the form did not close: stopping it"
    "$WINESERVER" -k
  fi
  wait "$1"
}
set +e
if [ "${OV_KEEP_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
  echo "Click the button, then close the form."
  "$OV_WINE" "$OV_BUILD_DIR/bin/ovrun.exe" formdemo.obo -app FormDemo
  code=$?
else
  "$OV_WINE" "$OV_BUILD_DIR/bin/ovrun.exe" formdemo.obo -app FormDemo &
  pid=$!
  drive click "Orvanel form demo" "Click me" "Clicked 1"
  drive shot "Clicked 1" formdemo.png && echo "screenshot: $demo/formdemo.png"
  drive close "Clicked 1"
  await_launcher "$pid"
  code=$?
fi
set -e
if [ "$code" -ge 40 ] && [ "$code" -lt 255 ]; then
  echo "--- exit code: $code (formdemo.obo's ExitCode: 40 plus the $((code - 40)) click(s) on the button)"
else
  echo "--- exit code: $code (the launcher failed: -1 is 255 here; a box said why)"
fi

echo "--- recordbrowser.obo"
set +e
if [ "${OV_KEEP_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
  echo "Move through the rows, edit, add and save a row, then close the form."
  "$OV_WINE" "$OV_BUILD_DIR/bin/ovrun.exe" recordbrowser.obo -app RecordBrowser
  code=$?
else
  "$OV_WINE" "$OV_BUILD_DIR/bin/ovrun.exe" recordbrowser.obo -app RecordBrowser &
  pid=$!
  drive wait "Orvanel record browser" "Row 1"
  drive click "Orvanel record browser" "Next"
  drive wait "Orvanel record browser" "Row 2"
  drive click "Orvanel record browser" "Next"
  drive wait "Orvanel record browser" "Row 3"
  drive shot "Orvanel record browser" recordbrowser.png && echo "screenshot: $demo/recordbrowser.png"
  drive close "Orvanel record browser"
  await_launcher "$pid"
  code=$?
fi
set -e
if [ "$code" -ge 41 ] && [ "$code" -lt 255 ]; then
  echo "--- exit code: $code (recordbrowser.obo's ExitCode: 40 plus the row shown last, $((code - 40)))"
else
  echo "--- exit code: $code (the launcher failed: -1 is 255 here; a box said why)"
fi

echo "--- csvdemo.obo"
set +e
"$OV_WINE" "$OV_BUILD_DIR/bin/ovrun.exe" csvdemo.obo -app CsvDemo
code=$?
set -e
echo "--- people.csv after the run"
tr -d '\r' <people.csv
echo "--- exit code: $code (csvdemo.obo's ExitCode: the number of rows it walked)"

echo "--- autodemo.obo"
set +e
"$OV_WINE" "$OV_BUILD_DIR/bin/ovrun.exe" autodemo.obo -app AutoDemo
code=$?
set -e
if [ "$code" = 25 ]; then
  echo "--- exit code: 25 (autodemo.obo's ExitCode: 5 different words, plus 10 for each of the 2 errors caught)"
else
  echo "--- exit code: $code (autodemo.obo's ExitCode is 25 when the dictionary counted 5 words and both errors were caught)"
fi
