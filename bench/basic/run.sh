#!/usr/bin/env bash
# Runs the Basic programs of ours/ (basicrun.exe under Wine), their twins of gambas/ in
# the Gambas 3 scripter and of lua/ in Lua 5.4, and prints each side's time and the
# ratios of our time to Gambas's and to Lua's (below 1: ours is faster; the goal column
# is the target for the Gambas ratio).
# Times are measured inside each program around the run itself, so no side pays for its
# process start-up, and printed to a tenth of a millisecond (whole ones, rounded one way on
# one side and another on the other, skewed the short programs' ratios). The runs of the
# three sides are interleaved and each side's best run counts, so that a busy machine
# disturbs less. (Lua's standard library has no fine
# wall clock: its programs time themselves with os.clock, the processor time, which is the
# same on an idle machine but leaves out the waits of a busy one.) Every run must print its result, and
# every run of a side the same one: a run that printed none, or another one, fails the
# program and its output is shown. The sides' results must agree too (as numbers).
# The sieve's line also gives the peak resident memory of each process (MB).
# Then the shape pairs: the same computation written in two ordinary shapes (by
# reference or by value, Sub statement or Function expression, an object variable or
# Me, two dimensions or one, Select Case or an If chain, String Functions called or their
# bodies written where they are called, a String Sub or a String Function), whose slower
# shape may cost at most 1.3 times the faster.
# Then the start-up: an empty Basic program's whole basicrun.exe run against a bare
# hello.exe under the same Wine (best wall-clock time of the runs), and the same for an
# empty application started by the launcher (ovrun.exe), which is also set against a bare
# C program that initialises OLE and opens one window (what showing a window costs) and
# against one that only loads the window library; a hidden window keeps the desktop up
# meanwhile, as the shell does on Windows (below). Last the compile of a generated
# 10,000-line file against Gambas's compiler.
# Installs gambas3-scripter and lua5.4 with apt-get when missing and the programs are run
# (only here, never in tests).
# The exit code is 1 when a program failed.
# Usage: bash bench/basic/run.sh [-n RUNS] [-startup] [build dir] [program...]
# -startup measures the start-up alone, and then the same for the 32-bit product beside it
# when an i686 tree is built (build-i686, or OV_BUILD32): each architecture against its own
# hello.exe and bare window programs. A host without a 32-bit Wine runs that part in the
# 32-bit lane's chroot (scripts/lane32.sh), by emulation: its lines say "i686, emulated",
# and its ratios are what emulation makes of them. OV_OTHER_LAUNCHER=PROGRAM times a second
# launcher beside ovrun.exe. (-helpers DIR takes the bare C programs from DIR instead of
# compiling them: the lane's chroot has no compiler.)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=5
if [ "${1:-}" = -n ]; then runs=$2; shift 2; fi
startup_only=0
if [ "${1:-}" = -startup ]; then startup_only=1; shift; fi
helpers=
if [ "${1:-}" = -helpers ]; then helpers=$2; shift 2; fi
source "$root/scripts/wine-env.sh"
build=${1:-$OV_BUILD_DIR}
[ -d "$build" ] && build=$(cd "$build" && pwd)  # the launcher runs from another directory
[ $# -gt 0 ] && shift
runner=$build/bin/basicrun.exe
# The start-up alone does without it (the i686 tree builds only what ships).
[ -f "$runner" ] || [ $startup_only = 1 ] || { echo "no $runner: build first (bash scripts/build.sh)"; exit 1; }
missing=()
command -v gbs3 >/dev/null || missing+=(gambas3-scripter)
command -v lua5.4 >/dev/null || missing+=(lua5.4)
# The start-up alone needs neither.
if [ ${#missing[@]} -gt 0 ] && [ $startup_only = 0 ]; then
  apt-get update -qq >/dev/null && apt-get install -y -qq "${missing[@]}" >/dev/null
fi
bash "$root/scripts/setup-prefix.sh" >/dev/null
source "$root/scripts/session.sh"
ov_session_start >/dev/null || { echo "run.sh: the Wine session did not start"; exit 1; }

programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(fib30 calls formod dblloop append midinstr sort3000
  sieve mefield ptfield plainfield field50 plainvar intloop floatloop strings fib sort
  tak takval subme subobj subdotme funcme mat2d mat1d dblint strscan nbody selcase ifchain strcmp strarr single strcall statics ifthen strselect power calltext strifchain calltemp foreach dblfor textexpr textlocal subtext
  shortfor longfor shortcall longcall arrparam arrlocal swapsort subacc funcacc ifmax iifmax
  mathfn charscan valtext)
# Shape pairs: "slower faster what" (the first is the shape expected to be slower).
pairs=("tak takval by-reference/ByVal parameters"
  "subme funcme Sub statement/Function expression"
  "subobj subme object variable/Me"
  "subdotme subme Me./by name"
  "mat2d mat1d two/one dimensions"
  "selcase ifchain Select Case/If chain"
  "strselect strifchain Select Case/If chain of texts"
  "calltext textexpr String Functions called in an expression/their bodies written there"
  "calltemp textlocal String Functions' results given to locals/their bodies written there"
  "subtext calltemp String Subs writing a by-reference parameter/String Functions"
  "shortfor longfor Integer/Long loop variables"
  "shortcall longcall Integer/Long parameters given Long values"
  "arrparam arrlocal array given by reference/local array"
  "swapsort sort elements exchanged by a Sub/in place"
  "subacc funcacc Sub writing a by-reference local/Function whose value is assigned"
  "ifmax iifmax Function choosing with an If/with IIf")

field() { sed -n "s/^$1[: ]*//p" | tr -d '\r' | head -1; }
best() { tr ' ' '\n' | grep . | sort -n | head -1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"; ov_session_stop' EXIT

# run SIDE NAME RUN: one run of one side; its output goes to $tmp/SIDE.RUN, its peak
# memory to $tmp/SIDE.mem.RUN.
run() {
  local out=$tmp/$1.$3 mem=$tmp/$1.mem.$3
  case $1 in
    ours) /usr/bin/time -f 'maxrss %M' -o "$mem" "$OV_WINE" "$runner" -time "$here/ours/$2.bas" Main ;;
    gb) /usr/bin/time -f 'maxrss %M' -o "$mem" gbs3 "$here/gambas/$2.gbs" ;;
    lua) /usr/bin/time -f 'maxrss %M' -o "$mem" lua5.4 "$here/lua/$2.lua" ;;
  esac >"$out" 2>&1 || echo "exit code $?" >>"$out"
}

# check SIDE: the side's result when every run printed the same one and its time;
# else a failure naming the runs and their output (to stderr) and nothing on stdout.
check() {
  local side=$1 r res= ok=1 got
  for ((r = 1; r <= runs; r++)); do
    got=$(field result <"$tmp/$side.$r")
    if [ -z "$got" ] || [ -z "$(field elapsed_ms <"$tmp/$side.$r")" ]; then
      printf -- '--- %s run %d printed no result:\n%s\n' "$side" "$r" "$(cat "$tmp/$side.$r")" >&2
      ok=0
    elif [ -z "$res" ]; then
      res=$got
    elif [ "$got" != "$res" ]; then
      printf -- '--- %s run %d printed result %s, run 1 %s:\n%s\n' "$side" "$r" "$got" "$res" \
        "$(cat "$tmp/$side.$r")" >&2
      ok=0
    fi
  done
  [ $ok = 1 ] && echo "$res"
}

# Whether two results are the same number (to 1e-9 relative) or the same text.
same() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a == b) exit 0
    if (a !~ /^-?[0-9.eE+-]+$/ || b !~ /^-?[0-9.eE+-]+$/) exit 1
    d = a - b; if (d < 0) d = -d; m = a < 0 ? -a : a
    exit d <= 1e-9 * (m > 1 ? m : 1) ? 0 : 1 }'
}

# A side's times (or, mems, peak memories) of every run; a ratio of two times.
times() { for ((r = 1; r <= runs; r++)); do field elapsed_ms <"$tmp/$1.$r"; done | tr '\n' ' '; }
mems() { for ((r = 1; r <= runs; r++)); do field maxrss <"$tmp/$1.mem.$r"; done | tr '\n' ' '; }
ratio() { awk -v g="$2" -v o="$1" 'BEGIN { if (g < 0.1) g = 0.1; printf "%.2f", o / g }'; }

failed=0
declare -A ourbest
printf '%-11s %8s %8s %8s %7s %7s %5s  %s\n' program ours_ms gb_ms lua_ms ÷gb ÷lua goal results
[ $startup_only = 0 ] || programs=()
for name in "${programs[@]}"; do
  for ((r = 1; r <= runs; r++)); do
    run ours "$name" $r
    run gb "$name" $r
    run lua "$name" $r
  done
  ores=$(check ours 2>"$tmp/why.ours") || true
  gres=$(check gb 2>"$tmp/why.gb") || true
  lres=$(check lua 2>"$tmp/why.lua") || true
  if [ -z "$ores" ] || [ -z "$gres" ] || [ -z "$lres" ]; then
    printf '%-11s FAILED\n' "$name"
    cat "$tmp/why.ours" "$tmp/why.gb" "$tmp/why.lua"
    failed=1
    continue
  fi
  oms=$(times ours | best)
  gms=$(times gb | best)
  lms=$(times lua | best)
  ourbest[$name]=$oms
  note=
  if ! same "$ores" "$gres" || ! same "$ores" "$lres"; then
    note="  RESULTS DIFFER"
    failed=1
  fi
  mem=
  if [ "$name" = sieve ]; then
    mem=$(awk -v o="$(mems ours | best)" -v g="$(mems gb | best)" -v l="$(mems lua | best)" \
      'BEGIN { printf "  memory %d / %d / %d MB", o / 1024, g / 1024, l / 1024 }')
  fi
  printf '%-11s %8s %8s %8s %7s %7s %5s  %s / %s / %s%s%s\n' "$name" "$oms" "$gms" "$lms" \
    "$(ratio "$oms" "$gms")" "$(ratio "$oms" "$lms")" 0.5 "$ores" "$gres" "$lres" "$mem" "$note"
done

# The shape pairs measured (both programs of the pair ran).
for pair in "${pairs[@]}"; do
  read -r slow fast what <<<"$pair"
  [ -n "${ourbest[$slow]:-}" ] && [ -n "${ourbest[$fast]:-}" ] || continue
  awk -v s="${ourbest[$slow]}" -v f="${ourbest[$fast]}" -v a="$slow" -v b="$fast" -v w="$what" \
    'BEGIN { lo = s < f ? s : f; hi = s < f ? f : s; if (lo < 0.1) lo = 0.1
      printf "shape      %s %.1f ms / %s %.1f ms (%s): %.2f (goal 1.3)\n", a, s, b, f, w, hi / lo }'
done

# Start-up: an empty program against a bare hello.exe (both whole processes).
# make_helpers DIR ARCH: the bare C programs the start-up is set against, built for ARCH
# into DIR.
make_helpers() {
  local dir=$1 cc=x86_64-w64-mingw32-gcc
  [ "$2" = i686 ] && cc=i686-w64-mingw32-gcc
  cat >"$dir/hello.c" <<'EOF'
#include <stdio.h>
int main(void) { puts("hello"); return 0; }
EOF
  $cc -O2 -o "$dir/hello.exe" "$dir/hello.c"
  # The least a launcher that shows a window pays under this Wine: a C program that
  # initialises OLE and opens one 0 x 0 popup window (as the splash without a bitmap is),
  # then ends. The launcher's ratio to it shows what is its own.
  cat >"$dir/window.c" <<'EOF'
#include <windows.h>
#include <ole2.h>
#include <stdio.h>
int main(void) {
  WNDCLASSA wc = {0};
  HWND h;
  OleInitialize(NULL);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.hCursor = LoadCursorA(NULL, IDC_WAIT);
  wc.lpszClassName = "WindowFloor";
  RegisterClassA(&wc);
  h = CreateWindowExA(0, "WindowFloor", NULL, WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, NULL, NULL, wc.hInstance, NULL);
  if (h) DestroyWindow(h);
  OleUninitialize();
  puts("window");
  return 0;
}
EOF
  $cc -O2 -o "$dir/window.exe" "$dir/window.c" -lole32 -luser32
  # Less still: a C program that only loads the window library and asks it one system
  # colour (what any program with a window pays before it makes one).
  cat >"$dir/user.c" <<'EOF'
#include <windows.h>
#include <stdio.h>
int main(void) {
  printf("user %lu\n", (unsigned long)GetSysColor(COLOR_BTNFACE));
  return 0;
}
EOF
  $cc -O2 -o "$dir/user.exe" "$dir/user.c" -luser32
  # The desktop: under Wine the first window of a session starts the desktop process
  # (explorer.exe), which takes longer than a whole small program, and it ends about a second
  # after the last window closes, so whether a run paid for it depended on how long ago the
  # previous windowed program had ended. On Windows the shell keeps the desktop for the whole
  # session: so does this program, which opens one hidden window and waits while the
  # start-up is measured; every windowed program then pays only for its own windows.
  cat >"$dir/desktop.c" <<'EOF'
#include <windows.h>
#include <stdio.h>
int main(void) {
  HWND h = CreateWindowExA(0, "STATIC", "desktop", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
  puts(h ? "ready" : "no window");
  fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
EOF
  $cc -O2 -o "$dir/desktop.exe" "$dir/desktop.c" -luser32
}
if [ -n "$helpers" ]; then
  cp "$helpers"/{hello,window,user,desktop}.exe "$tmp/"
else
  make_helpers "$tmp" "$OV_ARCH"
fi
printf 'Function Main() As Long\n  Main = 0\nEnd Function\n' >"$tmp/empty.bas"
printf 'Type Empty From Application\n  Sub Startup()\n  End Sub\nEnd Type\n' >"$tmp/empty.obo"
launcher=$build/bin/ovrun.exe
# Wall-clock times of whole processes, to 0.1 ms, read from the shell's own clock: a date
# command (a process of its own, started between the two readings) added about a
# millisecond to each, and whole milliseconds moved a ratio to a process of 8 ms by up to
# an eighth. stamp NAME: the time now into NAME; took LIST START: the ms since START added
# to the list named LIST.
stamp() { printf -v "$1" '%s' "${EPOCHREALTIME//[!0-9]/}"; }
took() {
  local e=${EPOCHREALTIME//[!0-9]/}
  printf -v "$1" '%s %d.%d' "${!1}" $(((e - $2) / 1000)) $(((e - $2) / 100 % 10))
}
"$OV_WINE" "$tmp/desktop.exe" >"$tmp/desktop.out" 2>&1 &
desktop=$!
for _ in $(seq 300); do grep -q . "$tmp/desktop.out" && break; sleep 0.1; done
grep -q ready "$tmp/desktop.out" ||
  echo "start-up   (the desktop holder opened no window: windowed runs may pay for the desktop)"
se= sh= sl= sw= su= so=
# OV_OTHER_LAUNCHER: another build of the launcher (a copy beside ovrun.exe made from
# another commit, say), timed in the same runs for a comparison that the machine's load
# disturbs less than two runs of this script would.
other=${OV_OTHER_LAUNCHER:-}
[ -z "$other" ] || [ -f "$other" ] || { echo "no $other"; exit 1; }
# The runs start in the temporary folder: a relative name would find nothing there.
[ -z "$other" ] || other=$(cd "$(dirname "$other")" && pwd)/$(basename "$other")
for ((run = 1; run <= runs * 2; run++)); do
  if [ -f "$runner" ]; then
    stamp t; "$OV_WINE" "$runner" "$tmp/empty.bas" Main >/dev/null 2>&1; took se "$t"
  fi
  stamp t; "$OV_WINE" "$tmp/hello.exe" >/dev/null 2>&1; took sh "$t"
  stamp t; "$OV_WINE" "$tmp/window.exe" >/dev/null 2>&1; took sw "$t"
  stamp t; "$OV_WINE" "$tmp/user.exe" >/dev/null 2>&1; took su "$t"
  if [ -f "$launcher" ]; then
    # A start that failed counts for nothing (it would be the quickest).
    stamp t
    if (cd "$tmp" && "$OV_WINE" "$launcher" empty.obo -app Empty >/dev/null 2>&1); then
      took sl "$t"
    fi
  fi
  if [ -n "$other" ]; then
    stamp t
    if (cd "$tmp" && "$OV_WINE" "$other" empty.obo -app Empty >/dev/null 2>&1); then
      took so "$t"
    fi
  fi
done
kill "$desktop" 2>/dev/null || true
wait "$desktop" 2>/dev/null || true
sh=$(echo "$sh" | best)
sw=$(echo "$sw" | best)
su=$(echo "$su" | best)
# Each line names the architecture its programs were built for.
arch=$OV_ARCH
[ "${OV_LANE32:-0}" = 1 ] && arch="$OV_ARCH, emulated"
tag="start-up   [$arch]"
if [ -n "${se// /}" ]; then
  se=$(echo "$se" | best)
  awk -v t="$tag" -v e="$se" -v h="$sh" 'BEGIN { printf "%s empty program %.1f ms, hello.exe %.1f ms, ratio %.2f (goal 1.5)\n", t, e, h, e / h }'
else
  echo "$tag empty program: no basicrun.exe in $build"
fi
awk -v t="$tag" -v u="$su" -v h="$sh" 'BEGIN { printf "%s bare window-library program (no window) %.1f ms, hello.exe %.1f ms, ratio %.2f\n", t, u, h, u / h }'
awk -v t="$tag" -v w="$sw" -v h="$sh" 'BEGIN { printf "%s bare window program (OLE, one window) %.1f ms, hello.exe %.1f ms, ratio %.2f\n", t, w, h, w / h }'
if [ -z "${sl// /}" ] && [ -f "$launcher" ]; then
  echo "$tag empty application (ovrun): no start succeeded"
elif [ -n "$sl" ]; then
  sl=$(echo "$sl" | best)
  awk -v t="$tag" -v e="$sl" -v h="$sh" -v w="$sw" 'BEGIN { printf "%s empty application (ovrun) %.1f ms, hello.exe %.1f ms, ratio %.2f (goal 1.5); to the bare window program %.2f\n", t, e, h, e / h, e / w }'
fi
if [ -n "$other" ]; then
  if [ -z "${so// /}" ]; then
    echo "$tag empty application ($(basename "$other")): no start succeeded"
  else
    so=$(echo "$so" | best)
    awk -v t="$tag" -v e="$so" -v h="$sh" -v w="$sw" -v n="$(basename "$other")" 'BEGIN { printf "%s empty application (%s) %.1f ms, hello.exe %.1f ms, ratio %.2f (goal 1.5); to the bare window program %.2f\n", t, n, e, h, e / h, e / w }'
  fi
fi
# The 32-bit product beside it (the first run only: the i686 run measures nothing more).
b32=${OV_BUILD32:-$root/build-i686}
if [ $startup_only = 1 ] && [ "$OV_ARCH" = x86_64 ] && [ -z "$helpers" ]; then
  if [ ! -f "$b32/bin/ovrun.exe" ]; then
    echo "start-up   [i686] no $b32/bin/ovrun.exe: build it first (OV_ARCH=i686 bash scripts/build.sh ovrun)"
  else
    mkdir -p "$b32/startup-helpers"
    make_helpers "$b32/startup-helpers" i686
    # scripts/lane32.sh runs it directly where this host runs 32-bit programs, else in its chroot.
    env -u OV_OTHER_LAUNCHER OV_BUILD_DIR="$b32" OV_SKIP_BUILD=1 OV_LANE32_RUN=1 \
      bash "$root/scripts/lane32.sh" bash "$here/run.sh" -n "$runs" -startup -helpers "$b32/startup-helpers" \
      "$b32" | grep '^start-up' || failed=1
  fi
fi
[ $startup_only = 0 ] || exit $failed

# Compile: 10,000 lines of procedures (1,000 Functions of 10 lines, the same in both
# dialects). Ours: the compile alone, timed inside basicrun. Gambas: its compiler run by
# the scripter without the cache (-b -c), less the same run on a one-procedure script,
# so that neither side counts its process start.
gen() {  # gen ours|gambas count file
  awk -v side="$1" -v n="$2" 'BEGIN {
    t = side == "ours" ? "Long" : "Integer"
    for (k = 1; k <= n; k++) {
      printf "Function F%d(a As %s, b As %s) As %s\n", k, t, t, t
      printf "  Dim i As %s, s As %s\n", t, t
      printf "  s = a\n"
      printf "  For i = 1 To b\n"
      printf "    s = s + i * 2 - (a Mod 7)\n"
      printf side == "ours" ? "  Next i\n" : "  Next\n"
      printf "  If s > 100 Then s = s - 100\n"
      printf side == "ours" ? "  F%d = s\n" : "  Return s\n", k
      printf side == "ours" ? "End Function\n" : "End\n"
      printf "\n"
    }
    if (side == "ours") printf "Function Main() As Long\n  Main = F1(1, 2)\nEnd Function\n"
    else printf "Public Sub Main()\n  Print \"result \"; F1(1, 2)\nEnd\n"
  }' >"$3"
}
gen ours 1000 "$tmp/big.bas"
gen gambas 1000 "$tmp/big.gbs"
gen gambas 1 "$tmp/small.gbs"
oc= gc= gs=
for ((run = 1; run <= runs; run++)); do
  oc="$oc $("$OV_WINE" "$runner" -time "$tmp/big.bas" Main 2>&1 | field compile_ms)"
  stamp t; gbs3 -b -c "$tmp/big.gbs" >/dev/null 2>&1; took gc "$t"
  stamp t; gbs3 -b -c "$tmp/small.gbs" >/dev/null 2>&1; took gs "$t"
done
oc=$(echo "$oc" | best)
gc=$(echo "$gc" | best)
gs=$(echo "$gs" | best)
awk -v o="$oc" -v g="$gc" -v s="$gs" 'BEGIN { d = g - s; if (d < 1) d = 1;
  printf "compile    10,000 lines: ours %.1f ms, Gambas %.1f ms (%.1f - %.1f), ratio %.2f (goal 1)\n", o, d, g, s, o / d }'
exit $failed
