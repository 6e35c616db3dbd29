#!/bin/bash
# Checks that the project's documents name only what exists: every path, script and
# test name written in README.md, docs/*.md (but the generated classes.md) and the
# folders' README.md guides must be a file or folder of the tree or a test in ctest's
# list. Prints "DOC:LINE: no such path|test: NAME" for each one that is not, and fails.
#
#   bash docs/checkpaths.sh [DOC...]     (default: every document of the tree)
#
# What counts as a name: a word inside `backquotes` or on an indented code line that
#  - holds a "/" and starts with a top-level entry of the tree (samples/hello.obo,
#    include/dbsql/sqlquery.h, scripts/run-demo.sh): checked as a path from the root;
#  - has no "/" but ends in a source extension (.cpp .h .sh .obo ...): checked in the
#    document's own folder, its include/ and tests/ folders, then anywhere in the tree;
#  - looks like a test name (ovrun_readme_test, dbsql_*): checked against ctest's list
#    of the build tree $OV_BUILD_DIR (skipped when there is none).
# Words with placeholders (<arch>, $OV_WINE, %x) and trailing ":LINE" are handled.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 2

if [ $# -gt 0 ]; then
  docs=("$@")
else
  mapfile -t docs < <(
    { echo README.md; ls docs/*.md | grep -v '^docs/classes\.md$'
      find . -mindepth 2 -name README.md -not -path './build-*' -not -path './.git/*' \
        -not -path '*/fakedriver/*' | sed 's|^\./||'; } | sort -u)
fi

tests=""
if [ -n "${OV_BUILD_DIR:-}" ] && [ -f "$OV_BUILD_DIR/CTestTestfile.cmake" ]; then
  # Read from the generated test files, not through `ctest -N`: ctest rewrites the tree's
  # Testing/Temporary/LastTest.log, which a test run in progress (this check is one of
  # its tests) is writing, and the run's log of test times would be lost.
  tests=$(find "$OV_BUILD_DIR" -name CTestTestfile.cmake -exec sed -n 's/^add_test(\[=\[\([^]]*\)\]=\].*/\1/p' {} +)
fi
# CMake functions named like tests (ov_test) are not tests.
cmakefns=$(grep -rhoiE '^ *(function|macro)\( *[a-z0-9_]+' cmake CMakeLists.txt 2>/dev/null |
  sed -E 's/.*\( *//' | tr 'A-Z' 'a-z')

# One awk does it all: the tree's files (and their folders), the tests and the CMake
# functions come first, each list after a marker line, then the documents.
{
  echo "@files"; git ls-files --cached --others --exclude-standard 2>/dev/null || find . -type f -not -path './build-*' | sed 's|^\./||'
  echo "@tests"; [ -n "$tests" ] && echo "$tests"
  echo "@fns"; echo "$cmakefns"
} | awk -v ntests="$(printf '%s' "$tests" | grep -c .)" -v docs="${docs[*]}" '
  function add_path(p,   d, b, s) {
    have[p] = 1; b = p; sub(/.*\//, "", b); base[b] = 1
    s = p; sub(/\.[^.\/]*$/, "", s); stem[s] = 1
    d = p; while (sub(/\/[^\/]*$/, "", d)) have[d] = 1
  }
  function glob_re(g) { gsub(/[.+?^()]/, "\\\\&", g); gsub(/\*/, ".*", g); return "^" g "$" }
  function any_path(re,   p) { for (p in have) if (p ~ re) return 1; return 0 }
  function any_test(re,   t) { for (t in test) if (t ~ re) return 1; return 0 }
  function complain(doc, n, kind, w) { print doc ":" n ": no such " kind ": " w; bad = 1 }
  function check(doc, n, w,   dir, first, p) {
    if (w ~ /[<>$%{}\\\[\]|@…]/ || w ~ /^(http|-|\.)/) return
    sub(/:[0-9][-0-9]*$/, "", w); sub(/[.:]$/, "", w); sub(/\/$/, "", w)
    if (w == "") return
    dir = doc; if (!sub(/\/[^\/]*$/, "", dir)) dir = "."
    if (w ~ /\//) {
      first = w; sub(/\/.*/, "", first)
      if (!(first in top)) return
      if (w ~ /\.(exe|dll|png|pdf|txt|debug)$/ && w !~ /^samples\//) return
      if (w ~ /\*/) { if (!any_path(glob_re(w))) complain(doc, n, "path", w); return }
      if (!((w in have) || (("include/" w) in have) || (w in stem))) complain(doc, n, "path", w)
      return
    }
    if (w ~ /\.(cpp|c|h|sh|py|obo|bas|cmake|def|rc|sql|y|l|md)$/) {
      if (!((dir "/" w) in have || (dir "/tests/" w) in have || ("include/" dir "/" w) in have || w in base))
        complain(doc, n, "path", w)
      return
    }
    if (ntests > 0 && (w ~ /^[a-z0-9]+(_[a-z0-9]+)*_test\*?$/ || w ~ /^[a-z0-9]+_\*$/ || w ~ /\*_test$/)) {
      if (w in fn) return
      if (w ~ /\*/) { if (!any_test(glob_re(w))) complain(doc, n, "test", w) }
      else if (!(w in test)) complain(doc, n, "test", w)
    }
  }
  /^@files$/ { mode = "f"; next } /^@tests$/ { mode = "t"; next } /^@fns$/ { mode = "c"; next }
  mode == "f" { add_path($0); t = $0; sub(/\/.*/, "", t); top[t] = 1; next }
  mode == "t" { if ($0 != "") test[$0] = 1; next }
  mode == "c" { if ($0 != "") fn[$0] = 1; next }
  END {
    n = split(docs, list, " ")
    for (i = 1; i <= n; i++) {
      doc = list[i]; ln = 0; inspan = 0
      if ((getline line < doc) < 0) { print doc ": no such document"; bad = 1; continue }
      do {
        ln++; out = ""
        if (line ~ /^    / && !inspan) out = line
        rest = line
        # A `span` may run on over a line break: its words count at the line it ends.
        while ((at = index(rest, "`")) > 0) {
          if (inspan) { out = out " " span " " substr(rest, 1, at - 1); inspan = 0 }
          else { inspan = 1; span = "" }
          rest = substr(rest, at + 1)
        }
        if (inspan) span = span " " rest
        m = split(out, w, /[ \t"(),;=]+/)
        for (k = 1; k <= m; k++) if (w[k] != "") check(doc, ln, w[k])
      } while ((getline line < doc) > 0)
      close(doc)
    }
    if (!bad) print "checked " n " documents: every named path and test exists"
    exit bad
  }'
