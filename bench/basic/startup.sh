#!/usr/bin/env bash
# Where the launcher's start-up goes: the libraries an empty application started by
# ovrun.exe loads (Wine's +loaddll) and which module imports each, and the time each of
# them takes to load and initialise in a fresh process, in the order the launcher loads
# them, the system's window, OLE and run-time libraries first (a C program that calls
# LoadLibrary on each and times it). Then the launcher's own run by phase, from Wine's
# trace of it: images mapped, each library's initialisation, the program itself and the
# detach at the end.
# Last the steps of the first window of a bare C program (what any program with a
# window pays, the launcher too).
# The desktop is kept up by a hidden window meanwhile, as run.sh does.
# Prints the best of the runs for each item.
# Usage: bash bench/basic/startup.sh [-n RUNS] [build dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=5
if [ "${1:-}" = -n ]; then runs=$2; shift 2; fi
source "$root/scripts/wine-env.sh"
build=${1:-$OV_BUILD_DIR}
[ -d "$build" ] && build=$(cd "$build" && pwd)
launcher=$build/bin/ovrun.exe
[ -f "$launcher" ] || { echo "no $launcher: build first (bash scripts/build.sh)"; exit 1; }
bash "$root/scripts/setup-prefix.sh" >/dev/null
source "$root/scripts/session.sh"
ov_session_start >/dev/null || { echo "startup.sh: the Wine session did not start"; exit 1; }
tmp=$(mktemp -d)
desktop=
trap '[ -n "$desktop" ] && kill "$desktop" 2>/dev/null; rm -rf "$tmp"; ov_session_stop' EXIT

cc=x86_64-w64-mingw32-gcc
[ "$OV_ARCH" = i686 ] && cc=i686-w64-mingw32-gcc
cat >"$tmp/desktop.c" <<'EOF'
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
# Loads each library named on its command line and prints "NAME MS" for each.
cat >"$tmp/loadeach.c" <<'EOF'
#include <windows.h>
#include <stdio.h>
int main(int argc, char** argv) {
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  for (int i = 1; i < argc; i++) {
    QueryPerformanceCounter(&a);
    HMODULE h = LoadLibraryA(argv[i]);
    QueryPerformanceCounter(&b);
    printf("%s %.1f%s\n", argv[i], (b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart, h ? "" : " failed");
  }
  return 0;
}
EOF
# The steps of any program's first window, in ms since its process was created: main
# reached (the window library loaded), a system cursor loaded (the display driver
# loaded and connected), OLE initialised, the first window made (a visible 0 x 0 popup,
# as the splash without a bitmap is).
cat >"$tmp/firstwin.c" <<'EOF'
#include <windows.h>
#include <ole2.h>
#include <stdio.h>
static double since(void) {
  FILETIME c, e, k, u, now;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
  GetSystemTimeAsFileTime(&now);
  ULONGLONG a = ((ULONGLONG)c.dwHighDateTime << 32) | c.dwLowDateTime;
  ULONGLONG b = ((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime;
  return (b - a) / 10000.0;
}
int main(void) {
  WNDCLASSA wc = {0};
  double m = since(), c, o, w;
  wc.hCursor = LoadCursorA(NULL, IDC_WAIT);
  c = since();
  OleInitialize(NULL);
  o = since();
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "FirstWindow";
  RegisterClassA(&wc);
  CreateWindowExA(0, "FirstWindow", NULL, WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, NULL, NULL, wc.hInstance, NULL);
  w = since();
  printf("main %.1f\ncursor %.1f\nole %.1f\nwindow %.1f\n", m, c - m, o - c, w - o);
  return 0;
}
EOF
$cc -O2 -o "$tmp/desktop.exe" "$tmp/desktop.c" -luser32
$cc -O2 -o "$tmp/firstwin.exe" "$tmp/firstwin.c" -lole32 -luser32
$cc -O2 -o "$build/bin/ov_loadeach.exe" "$tmp/loadeach.c"
printf 'Type Empty From Application\n  Sub Startup()\n  End Sub\nEnd Type\n' >"$tmp/empty.obo"

"$OV_WINE" "$tmp/desktop.exe" >"$tmp/desktop.out" 2>&1 &
desktop=$!
for _ in $(seq 300); do grep -q . "$tmp/desktop.out" && break; sleep 0.1; done

# The libraries the empty application loads, in load order (the program itself left out).
(cd "$tmp" && WINEDEBUG=+loaddll "$OV_WINE" "$launcher" empty.obo -app Empty 2>&1 >/dev/null) |
  sed -n 's/.*Loaded L"\(.*\)" at .*: \(.*\)/\1 \2/p' | tr -d '\r' | sed 's/.*\\\\//' |
  grep -vi '^ovrun.exe ' >"$tmp/loaded"
total=$(wc -l <"$tmp/loaded")
ours=$(grep -c ' native$' "$tmp/loaded" || true)
echo "ovrun empty.obo -app Empty loads $total libraries, $ours of them native (ours and the run-time's):"
awk '{ printf "  %s%s", $1, NR % 6 ? "" : "\n" } END { if (NR % 6) print "" }' "$tmp/loaded"

# Who brings each in: the loaded modules whose import tables name it (the launcher's
# too). A library no table names was loaded at run time (LoadLibrary, a delayed import
# or the system's own loading, as of the display driver at the first window). The order
# above is the order of mapping, in which a library comes before the one that imports
# it: the importers say which of them our code could avoid.
wine_arch=${OV_ARCH/i686/i386}
wine_dlls=
for d in "/usr/lib/$wine_arch-linux-gnu/wine/$wine_arch-windows" /usr/lib/*/wine/"$wine_arch-windows" \
         "/usr/lib/wine/$wine_arch-windows"; do
  if [ -f "$d/user32.dll" ]; then wine_dlls=$d; break; fi
done
objdump=${cc%-gcc}-objdump
imports() {  # the DLL names in the import table of the module named $1, lower case
  local f=$build/bin/$1
  [ -f "$f" ] || f=$wine_dlls/$1
  [ -f "$f" ] || f=$wine_dlls/$(echo "$1" | tr 'A-Z' 'a-z')
  [ -f "$f" ] && "$objdump" -p "$f" 2>/dev/null | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'
  return 0
}
{ echo ovrun.exe; awk '{ print $1 }' "$tmp/loaded"; } | while read -r m; do
  imports "$m" | sed "s/^/$m /"
done >"$tmp/imports"
echo "who imports each (none: loaded at run time):"
awk 'NR == FNR { if (++count[$2] <= 5) by[$2] = by[$2] " " $1; next }
  { n = tolower($1); more = count[n] > 5 ? sprintf(" and %d more", count[n] - 5) : ""
    printf "  %-22s%s%s\n", $1, (n in by) ? by[n] : " (none)", more }' "$tmp/imports" "$tmp/loaded"

names=$(awk '{ print $1 }' "$tmp/loaded" | tr '\n' ' ')
for ((r = 1; r <= runs; r++)); do
  (cd "$build/bin" && "$OV_WINE" ov_loadeach.exe $names) | tr -d '\r' >"$tmp/load.$r"
done
echo "load and initialisation of each, in that order (best of $runs runs, ms):"
cat "$tmp"/load.* | awk '{ if (!($1 in best) || $2 < best[$1]) best[$1] = $2; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  END { for (i = 1; i <= n; i++) { printf "  %-24s %7.1f\n", order[i], best[order[i]]; sum += best[order[i]] }
        printf "  %-24s %7.1f\n", "all", sum }'
rm -f "$build/bin/ov_loadeach.exe"

# Where the launcher's own run goes, from Wine's trace of it (timestamps in ms; the
# tracing itself costs some): the images mapped before any code runs, the libraries'
# initialisation (each one's process attach, which includes the libraries that it
# loads meanwhile), and the program itself: the launcher's static initialisers, main,
# its windows and its shutdown, with the libraries loaded while it runs (the display
# driver for the first window among them). Then the libraries' detach at the end (none
# when the process is ended at once). Best of the runs for each item.
for ((r = 1; r <= runs; r++)); do
  (cd "$tmp" && WINEDEBUG=+timestamp,+module,+loaddll "$OV_WINE" "$launcher" empty.obo -app Empty 2>&1 >/dev/null) |
    tr -d '\r' | awk '
    { split($1, f, ":"); t = f[1] * 1000 }
    NR == 1 { t0 = t }
    / Loaded L"/ { n = $0; sub(/.*Loaded L"/, "", n); sub(/".*/, "", n); sub(/.*\\/, "", n)
      if (!attaching) early[n] = 1; else late[n] = 1 }
    /process_attach \(L"[^"]*",.*- START$/ { n = $0; sub(/.*\(L"/, "", n); sub(/".*/, "", n)
      if (!attaching) first = t; attaching = 1; start[n] = t }
    /process_attach \(L"[^"]*",.*- END$/ { n = $0; sub(/.*\(L"/, "", n); sub(/".*/, "", n)
      if (n in start) { d[n] = t - start[n]; order[++k] = n; if (n in early) initEnd = t } }
    /PROCESS_DETACH.*- CALL$/ { if (!detach) detach = t }
    END {
      printf "images %.0f\n", first - t0
      for (i = 1; i <= k; i++) if (order[i] in early) printf "init %s %.0f\n", order[i], d[order[i]]
      printf "program %.0f\n", t - initEnd
      for (i = 1; i <= k; i++) if (order[i] in late) printf "late %s %.0f\n", order[i], d[order[i]]
      printf "detach %.0f\n", detach ? t - detach : 0
    }' >"$tmp/phase.$r"
done
echo "the launcher's run by phase, from Wine's trace (best of $runs runs, ms; tracing slows it):"
cat "$tmp"/phase.* | awk '{ key = $1 " " ($3 == "" ? "" : $2); v = $NF
    if (!(key in best) || v < best[key]) best[key] = v; if (!(key in seen)) { seen[key] = 1; order[++n] = key } }
  END { for (i = 1; i <= n; i++) { split(order[i], p, " ")
          label = p[1] == "images" ? "images mapped" : p[1] == "init" ? "  initialise " p[2] : \
                  p[1] == "program" ? "the program (static data, main, windows, shutdown)" : \
                  p[1] == "late" ? "  of which loading " p[2] : "detach at the end"
          if (p[1] == "init" && !shown) { print "  libraries initialised (1 ms or more):"; shown = 1 }
          if (p[1] != "init" && p[1] != "late" || best[order[i]] >= 1) printf "  %-52s %5d\n", label, best[order[i]] } }'

for ((r = 1; r <= runs; r++)); do "$OV_WINE" "$tmp/firstwin.exe" | tr -d '\r' >"$tmp/first.$r"; done
echo "any program's first window, a bare C program's steps (best of $runs runs, ms):"
cat "$tmp"/first.* | awk '{ if (!($1 in best) || $2 < best[$1]) best[$1] = $2; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  END { label["main"] = "process created to main (the window library loaded)"
        label["cursor"] = "a system cursor (the display driver loaded)"
        label["ole"] = "OleInitialize"; label["window"] = "the first window (a visible 0 x 0 popup)"
        for (i = 1; i <= n; i++) printf "  %-52s %5.1f\n", label[order[i]], best[order[i]] }'
