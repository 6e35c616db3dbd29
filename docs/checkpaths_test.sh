#!/bin/bash
# The documents name only what exists (docs/checkpaths.sh over the whole tree), and the
# check does catch a missing name: a document naming a file that is not there, a test
# that is not in ctest's list, and one naming only what is there. README.md stays a map
# a newcomer reads in minutes: at most 16 KB, its how-to guides in docs/.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
fail=0
bash "$here/checkpaths.sh" || fail=1
readme_bytes=$(wc -c <"$root/README.md")
if [ "$readme_bytes" -gt 16384 ]; then
  echo "FAIL: README.md has $readme_bytes bytes, more than 16 KB: keep it a map, and move long how-to"
  echo "  sections whole to docs/ (as docs/writing-applications.md), linked from where they stood"
  fail=1
fi

doc=$(mktemp -p "$root/docs" .checkpaths_fixture.XXXXXX.md)
trap 'rm -f "$doc"' EXIT
rel=${doc#"$root/"}
expect() {  # expected status, expected output line (or ""), document text
  printf '%s\n' "$3" >"$doc"
  out=$(bash "$here/checkpaths.sh" "$rel" 2>&1); status=$?
  if [ "$status" != "$1" ] || { [ -n "$2" ] && ! grep -qxF "$2" <<<"$out"; }; then
    echo "FAIL: for the document"; sed 's/^/    /' "$doc"
    echo "  expected status $1 and \"$2\", got $status:"; sed 's/^/    /' <<<"$out"
    fail=1
  fi
}
expect 0 "" 'Run `bash scripts/run-demo.sh`; the sample is `samples/hello.obo`.'
expect 1 "$rel:3: no such path: scripts/run-demo-renamed.sh" \
  $'The demo:\n\n    bash scripts/run-demo-renamed.sh'
expect 1 "$rel:2: no such path: scripts/nosuch.sh" $'Run it with `bash\nscripts/nosuch.sh` and see.'
expect 1 "$rel:1: no such path: include/dbsql/nosuchheader.h" \
  'See `include/dbsql/nosuchheader.h:12` for it.'
if [ -n "${OV_BUILD_DIR:-}" ]; then
  expect 1 "$rel:1: no such test: ovrun_nosuch_test" 'Shown by `ovrun_nosuch_test`.'
  expect 0 "" 'Shown by `ovrun_readme_test` and the `dbsql_*` tests.'
fi
[ "$fail" = 0 ] && echo "the path check passes and catches missing names"
exit $fail
