#!/bin/bash
# The guide docs/writing-applications.md (README.md's "Writing an application" points to
# it): its listing is samples/greeter.obo as it stands, and its by-hand command, run
# verbatim from the project folder, shows the form; the test presses the button once and
# closes the form, and the command prints the exit code 1. The sample is left as it was.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
guide=$root/docs/writing-applications.md
sample=$root/samples/greeter.obo
fail=0

# The indented block after the marker line, without its indent.
block() {
  awk -v mark="<!-- $1 -->" '
    $0 == mark { on = 1; next }
    on && /^    / { printf "%s", blank; blank = ""; print substr($0, 5); next }
    on && /^$/ { blank = blank "\n"; next }
    on { exit }
  ' "$guide"
}

listing=$(block "samples/greeter.obo")
if [ "$listing" != "$(cat "$sample")" ]; then
  echo "FAIL: the guide's listing differs from samples/greeter.obo:"
  diff <(printf '%s\n' "$listing") "$sample"
  fail=1
fi

command=$(block "by-hand command")
[ -n "$command" ] || { echo "FAIL: the guide has no by-hand command"; exit 1; }
echo "== the guide's command:"
echo "$command"
before=$(sha256sum "$sample")
out=$(mktemp)
(cd "$root" && bash -c "$command") >"$out" 2>&1 &
pid=$!
source "$root/scripts/wine-env.sh"
drive() { "$OV_WINE" "$OV_BUILD_DIR/bin/ovformdrive.exe" "$@"; }
drive click "Greeter" "Greet" "Greeted 1" || fail=1
drive close "Greeted 1" || fail=1
for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: the command did not end"
  kill "$pid"
  fail=1
fi
wait "$pid"
echo "== its output:"
cat "$out"
grep -qx "exit code: 1" "$out" || { echo "FAIL: no \"exit code: 1\""; fail=1; }
rm -f "$out"
[ "$(sha256sum "$sample")" = "$before" ] || { echo "FAIL: running it changed samples/greeter.obo"; fail=1; }
exit $fail
